# Run by cpack after it made the packages, before it copies them out (mend.sh says why).
set(packages ${CPACK_PACKAGE_FILES})
list(FILTER packages INCLUDE REGEX "\\.d?deb$")
if(packages)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/mend.sh" ${packages} COMMAND_ERROR_IS_FATAL ANY)
endif()
