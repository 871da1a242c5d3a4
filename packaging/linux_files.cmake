# Run by CPack on the installed tree before it becomes the Debian or the RPM package:
# what both hold alike, so that their programs and pages are the same files.
# - The manual pages are compressed.
# - The stripped programs lose the compiler's notes too, as dh_strip would do.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake)

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

file(GLOB pages ${root}/share/man/man*/*)
foreach(page IN LISTS pages)
  gzip_file(${page})
endforeach()

file(GLOB programs ${root}/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_BATCHKIT_STRIP} --remove-section=.comment ${program}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip --remove-section=.comment ${program} failed")
  endif()
endforeach()
