# Renders one manual page as plain UTF-8 text, for systems without man(1):
#   cmake -DGROFF=... -DPAGE=... -DOUT=... -P render.cmake
execute_process(COMMAND ${GROFF} -k -man -Tutf8 -P-cbou ${PAGE}
  OUTPUT_FILE ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  file(REMOVE ${OUT})
  message(FATAL_ERROR "groff could not render ${PAGE}:\n${errors}")
endif()
