# Run by cpack after it made the packages, before it copies them out: the -dbgsym ones are
# mended by dbgsym.sh.
set(ddebs ${CPACK_PACKAGE_FILES})
list(FILTER ddebs INCLUDE REGEX "-dbgsym_[^/]*\\.ddeb$")
if(ddebs)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/dbgsym.sh" ${ddebs} COMMAND_ERROR_IS_FATAL ANY)
endif()
