# The documents of the Windows release, for every package made of it (the ZIP
# archive, an installer):
#   BATCHKIT_WINDOWS_DOCS   the files that stand at the top: README-Windows.txt, a text
#                           in CR LF for Windows users, and the licence, made CR LF
#   BATCHKIT_WINDOWS_PAGES  the manual pages as HTML, PAGE.N.html, which go in doc\;
#                           man/CMakeLists.txt makes them (target man_html)
# Included by man/CMakeLists.txt and packaging/windows_zip.cmake.
# The licence goes as text in CR LF, which Notepad shows line by line on every Windows.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/windows/LICENSE CONTENT "${_licence}" @ONLY NEWLINE_STYLE CRLF)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
set(BATCHKIT_WINDOWS_DOCS ${PROJECT_SOURCE_DIR}/README-Windows.txt ${PROJECT_BINARY_DIR}/windows/LICENSE)
# The pages are those of man/CMakeLists.txt: one for each program batchkit_program()
# defines, and batchkit(5).
get_property(_batchkit_programs GLOBAL PROPERTY BATCHKIT_PROGRAMS)
set(BATCHKIT_WINDOWS_PAGES "")
foreach(_page ${_batchkit_programs} batchkit)
  set(_section 1)
  if(_page STREQUAL "batchkit")
    set(_section 5)
  endif()
  list(APPEND BATCHKIT_WINDOWS_PAGES ${PROJECT_BINARY_DIR}/man/${_page}.${_section}.html)
endforeach()
