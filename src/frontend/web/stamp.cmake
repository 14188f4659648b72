# Names the site's build by its files: writes SITE/sw.js from TEMPLATE with each file's SHA-256,
# then beside each text file its gzip (and, where BROTLI names the tool, its brotli) copy for a
# server that sends pre-compressed files.
#   cmake -DSITE=DIR -DTEMPLATE=sw.js [-DBROTLI=brotli] -P stamp.cmake
cmake_minimum_required(VERSION 3.20)
set(files index.html page.js tabs.js drive.js page.css envtune.js envtune.wasm manifest.webmanifest
    icon-16.png icon-32.png icon-192.png icon-512.png icon-maskable-512.png)
set(table "")
set(all "")
foreach(file ${files})
  file(SHA256 ${SITE}/${file} hash)
  set(name ${file})
  if(file STREQUAL index.html)
    set(name ./)   # the page is asked for by its folder
  endif()
  string(APPEND table "\n  '${name}': '${hash}',")
  string(APPEND all "${name} ${hash}\n")
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 BUILD)
string(REGEX REPLACE ",$" "\n}" table "{${table}")
file(READ ${TEMPLATE} worker)
string(REPLACE "@BUILD@" ${BUILD} worker "${worker}")
string(REPLACE "@FILES@" "${table}" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
foreach(file index.html page.js tabs.js drive.js page.css sw.js envtune.js envtune.wasm manifest.webmanifest)
  execute_process(COMMAND gzip -9 -n -k -f ${SITE}/${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -f -q 11 -o ${SITE}/${file}.br ${SITE}/${file} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli ${file} failed")
    endif()
  else()
    file(REMOVE ${SITE}/${file}.br)   # an older build's would be sent in its place
  endif()
endforeach()
