# A delay-load import library for a DLL: the program loads the DLL at its first call into it,
# so a run that never calls it (Envtune without its window) starts without the DLL.
# cmake -DDLL=... -DOBJDUMP=... -DDLLTOOL=... -DOUT=... -P windows-delayed-import.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" table "${dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_]*" rows "${CMAKE_MATCH_1}")
if(NOT rows)
  message(FATAL_ERROR "${DLL} exports nothing that objdump shows")
endif()
get_filename_component(name ${DLL} NAME)
set(def "LIBRARY ${name}\nEXPORTS\n")
foreach(row ${rows})
  string(REGEX REPLACE ".*\\] " "" symbol "${row}")
  string(APPEND def "${symbol}\n")
endforeach()
file(WRITE ${OUT}.def "${def}")
execute_process(COMMAND ${DLLTOOL} --input-def ${OUT}.def --dllname ${name} --output-delaylib ${OUT}
                COMMAND_ERROR_IS_FATAL ANY)
