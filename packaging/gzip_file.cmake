# gzip_file(PATH): PATH compressed to PATH.gz with gzip -9n, which writes neither the
# file's name nor its time, so that the same file gives the same bytes.
function(gzip_file path)
  execute_process(COMMAND gzip -9nf ${path} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${path} failed")
  endif()
endfunction()
