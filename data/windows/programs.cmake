# The two Windows programs, built from the same code: envtune.exe, a console program for
# command prompts and scripts (the lines and statuses of the Linux program), and envtunew.exe,
# linked for the Windows subsystem, which the Start menu starts: no console ever, and what
# the program would write on standard error is shown in a message box (os/windows).
# Both carry the icon, the version and a manifest that makes UTF-8 the code page of every
# narrow call (paths, the environment, the command line) and lifts the 260-character limit.
enable_language(RC)
# The user's Pictures folder, for the window's screenshots, is a known folder of the shell's.
target_link_libraries(envtune_os PUBLIC shell32 ole32 uuid)
find_program(ENVTUNE_CONVERT convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(icons ${PROJECT_SOURCE_DIR}/data/icons/hicolor)
set(small_pngs)
foreach(size 16 32 48 64 128)
  list(APPEND small_pngs ${icons}/${size}x${size}/apps/envtune.png)
endforeach()
set(ENVTUNE_ICON ${CMAKE_BINARY_DIR}/envtune.ico)
add_custom_command(OUTPUT ${ENVTUNE_ICON}
  COMMAND ${ENVTUNE_CONVERT} ${small_pngs} ${CMAKE_BINARY_DIR}/envtune-small.ico
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/windows-icon.py ${CMAKE_BINARY_DIR}/envtune-small.ico
          ${icons}/256x256/apps/envtune.png ${ENVTUNE_ICON}
  DEPENDS ${small_pngs} ${icons}/256x256/apps/envtune.png ${PROJECT_SOURCE_DIR}/tools/windows-icon.py VERBATIM)

set(ENVTUNE_MANIFEST ${CMAKE_BINARY_DIR}/envtune.manifest)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/envtune.manifest.in ${ENVTUNE_MANIFEST} @ONLY)
# The packages take the version from here (tools/windows.sh).
file(WRITE ${CMAKE_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")

add_executable(envtunew WIN32 ${PROJECT_SOURCE_DIR}/src/host/main.cpp)
target_link_libraries(envtunew PRIVATE envtune_host envtune_app envtune_frontend)
set(ENVTUNE_DESCRIPTION_envtune "Envtune for command prompts and scripts")
set(ENVTUNE_DESCRIPTION_envtunew "Envtune, settings editor for the HP 100LX NoteTaker")
foreach(ENVTUNE_PROGRAM envtune envtunew)
  set(ENVTUNE_DESCRIPTION "${ENVTUNE_DESCRIPTION_${ENVTUNE_PROGRAM}}")
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/envtune.rc.in ${CMAKE_BINARY_DIR}/${ENVTUNE_PROGRAM}.rc @ONLY)
  target_sources(${ENVTUNE_PROGRAM} PRIVATE ${CMAKE_BINARY_DIR}/${ENVTUNE_PROGRAM}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/${ENVTUNE_PROGRAM}.rc PROPERTIES
                              OBJECT_DEPENDS "${ENVTUNE_ICON};${ENVTUNE_MANIFEST}")
endforeach()

# The installer's source with the version and the home page; tools/windows.sh runs wixl on it.
configure_file(${PROJECT_SOURCE_DIR}/data/windows/envtune.wxs.in ${CMAKE_BINARY_DIR}/envtune.wxs @ONLY)
