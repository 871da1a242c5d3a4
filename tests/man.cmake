# The manual pages lint clean, and an install puts every program and page in place.
find_program(BATCHKIT_GROFF groff)
file(GLOB man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
foreach(page ${man_pages})
  get_filename_component(page_name ${page} NAME)
  add_test(NAME man_lint.${page_name}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${BATCHKIT_GROFF} -DPAGE=${page} -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/man/lint.cmake)
endforeach()

# Every program the build defines, comma-separated: a ';' would split the argument.
get_property(installed_programs GLOBAL PROPERTY BATCHKIT_PROGRAMS)
string(REPLACE ";" "," installed_programs "${installed_programs}")
# The licence stands at the top of the Windows archive and in the documentation folder
# elsewhere.
if(WIN32)
  set(licence_path LICENSE)
else()
  set(licence_path ${CMAKE_INSTALL_DOCDIR}/LICENSE)
endif()
add_test(NAME install_tree
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-tree
          -DPROGRAMS=${installed_programs} -DMAN_DIR=${PROJECT_SOURCE_DIR}/man
          -DSUFFIX=${CMAKE_EXECUTABLE_SUFFIX} -DWINDOWS=${WIN32} -DLICENSE=${licence_path}
          -P ${PROJECT_SOURCE_DIR}/packaging/install_check.cmake)
