# Renders one manual page as an HTML page for a browser, for systems without man(1):
#   cmake -DMANDOC=... -DPAGE=... -DOUT=... -DPAGES=a.1,b.5,... -P render.cmake
# A reference to one of PAGES, such as "colcopy(1)", becomes a link to its HTML page,
# PAGE.N.html beside it.
execute_process(COMMAND ${MANDOC} -Thtml -Wwarning ${PAGE}
  OUTPUT_VARIABLE html RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "mandoc could not render ${PAGE}:\n${errors}")
endif()
string(REPLACE "," ";" pages "${PAGES}")
foreach(page ${pages})
  string(REGEX MATCH "^(.+)\\.([1-9])$" matched ${page})
  string(REPLACE "<b>${CMAKE_MATCH_1}</b>(${CMAKE_MATCH_2})"
    "<a href=\"${page}.html\"><b>${CMAKE_MATCH_1}</b>(${CMAKE_MATCH_2})</a>" html "${html}")
endforeach()
file(WRITE ${OUT} "${html}")
