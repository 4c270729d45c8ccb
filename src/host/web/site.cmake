# Writes the page once the program is linked: index.html with the unpacked size of what it
# loads (for its progress line), then a gzip -9n copy of each text and code file beside it,
# for servers that send those as they are.
# The pack reader goes without its comments and indentation, a quarter less to send.
#   cmake -DSITE=DIR -DPAGE=index.html -DPACK_FILES=pack_files.js -DGZIP=gzip -P site.cmake
set(total 0)
foreach(part tarn.js tarn.wasm tarn.data)
  file(SIZE ${SITE}/${part} size)
  math(EXPR total "${total} + ${size}")
endforeach()
set(TARN_LOAD_BYTES ${total})
configure_file(${PAGE} ${SITE}/index.html @ONLY)
file(READ ${PACK_FILES} script)
string(REGEX REPLACE "(^|\n)[ ]*//[^\n]*" "" script "${script}")
string(REGEX REPLACE "\n[ ]+" "\n" script "${script}")
file(WRITE ${SITE}/pack_files.js "${script}")
foreach(file index.html tarn.js tarn.wasm tarn.data favicon.svg pack_files.js)
  execute_process(COMMAND ${GZIP} -9nkf ${SITE}/${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip of ${file} failed")
  endif()
endforeach()
