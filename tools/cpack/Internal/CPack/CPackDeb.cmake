# cpack's own Debian step, then fixed permissions for what that step makes under the packager's
# umask: the -dbgsym packages' folders and debugging files. cpack-project.cmake puts this folder
# first in the module path, so cpack -G DEB reads this file in place of its own.
include(${CMAKE_ROOT}/Modules/Internal/CPack/CPackDeb.cmake)
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TOPLEVEL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
  elseif(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
  elseif(path MATCHES "/usr/lib/debug/")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
