# SDL2.dll through a delay-load import library: Windows loads it at the window's first call into
# it, so --version, --help and the key script run without it. The window checks first that it
# loads (sdl_linked.cpp), since a delayed import that fails would end the program.
get_target_property(sdl_dll SDL2::SDL2 IMPORTED_LOCATION_RELEASE)
if(NOT sdl_dll)
  get_target_property(sdl_dll SDL2::SDL2 IMPORTED_LOCATION)
endif()
find_program(ENVTUNE_OBJDUMP NAMES ${CMAKE_CXX_COMPILER_TARGET}-objdump x86_64-w64-mingw32-objdump objdump REQUIRED)
find_program(ENVTUNE_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
set(sdl_delayed ${CMAKE_BINARY_DIR}/libSDL2_delayed.a)
if(NOT EXISTS ${sdl_delayed} OR ${sdl_dll} IS_NEWER_THAN ${sdl_delayed})
  execute_process(COMMAND ${CMAKE_COMMAND} -DDLL=${sdl_dll} -DOBJDUMP=${ENVTUNE_OBJDUMP} -DDLLTOOL=${ENVTUNE_DLLTOOL}
                          -DOUT=${sdl_delayed} -P ${PROJECT_SOURCE_DIR}/tools/windows-delayed-import.cmake
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
add_library(envtune_sdl2 INTERFACE)
target_include_directories(envtune_sdl2 INTERFACE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(envtune_sdl2 INTERFACE ${sdl_delayed} delayimp)
