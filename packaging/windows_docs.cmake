# The documents of the Windows release, for every package made of it (the ZIP
# archive, an installer):
#   BATCHKIT_WINDOWS_DOCS   the files that stand at the top: README-Windows.txt, a text
#                           in CR LF for Windows users, and the licence
#   BATCHKIT_WINDOWS_PAGES  the manual pages as HTML, PAGE.N.html, which go in doc\;
#                           man/CMakeLists.txt makes them (target man_html)
# Included by man/CMakeLists.txt and packaging/windows_zip.cmake.
set(BATCHKIT_WINDOWS_DOCS ${PROJECT_SOURCE_DIR}/README-Windows.txt ${PROJECT_SOURCE_DIR}/LICENSE)
file(GLOB _batchkit_page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
set(BATCHKIT_WINDOWS_PAGES "")
foreach(_source ${_batchkit_page_sources})
  get_filename_component(_page ${_source} NAME)
  list(APPEND BATCHKIT_WINDOWS_PAGES ${PROJECT_BINARY_DIR}/man/${_page}.html)
endforeach()
