# Writes the version header: the project's version and, built from a checkout of this tree,
# what `git describe` says, with the bug address and home page a packager set. The file is
# rewritten only when that changes, so a build after a commit recompiles one file.
execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
set(describe "")
if(rc EQUAL 0)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(top STREQUAL source)
    execute_process(COMMAND git describe --always --dirty --tags WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
string(CONCAT content "#define ENVTUNE_VERSION \"${VERSION}\"\n#define ENVTUNE_GIT_DESCRIBE \"${describe}\"\n"
                     "#define ENVTUNE_BUG_ADDRESS \"${BUG_ADDRESS}\"\n#define ENVTUNE_HOMEPAGE \"${HOMEPAGE}\"\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
