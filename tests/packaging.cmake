# The Debian and RPM changelogs made from CHANGELOG.md at package time, each read
# back by its system's parser where it is found.
find_program(BATCHKIT_PARSECHANGELOG dpkg-parsechangelog)
find_program(BATCHKIT_RPMSPEC rpmspec)
foreach(format debian rpm)
  set(parser "")
  if(format STREQUAL "debian" AND BATCHKIT_PARSECHANGELOG)
    set(parser -DPARSER=${BATCHKIT_PARSECHANGELOG})
  elseif(format STREQUAL "rpm" AND BATCHKIT_RPMSPEC)
    set(parser -DPARSER=${BATCHKIT_RPMSPEC})
  endif()
  add_test(NAME ${format}_changelog
    COMMAND ${CMAKE_COMMAND} -DFORMAT=${format} -DSOURCE=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/${format}-changelog ${parser}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog_check.cmake)
endforeach()

# The spec file holds the build's facts (packaging/rpm_spec.cmake).
if(NOT WIN32)
  add_test(NAME rpm_spec
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DCHECK=ON
            -P ${PROJECT_SOURCE_DIR}/packaging/rpm_spec.cmake)
endif()

# The build date of the usage texts is the day of SOURCE_DATE_EPOCH
# (cmake/reproducible.cmake), in the form "Dec 22 2026", a day below 10 after two
# spaces, whatever compiler made the program: ZEPT's title line ends with it, each
# compiler of the machine reads it from the sources, and the day text agrees with
# date(1) on a table of days.
set(date_check sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/build_date_check.sh)
add_test(NAME build_date_text
  COMMAND ${date_check} text ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR}/cmake/build_date.cmake)
if(BATCHKIT_SOURCE_DATE_EPOCH)
  add_test(NAME build_date_compilers
    COMMAND ${date_check} compilers ${PROJECT_SOURCE_DIR} ${BATCHKIT_GENERATED_DIR} ${BATCHKIT_SOURCE_DATE_EPOCH})
  set_tests_properties(build_date_compilers PROPERTIES SKIP_RETURN_CODE 77)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d @${BATCHKIT_SOURCE_DATE_EPOCH} "+%b %e %Y"
    OUTPUT_VARIABLE day OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_test(NAME build_date COMMAND ZEPT)
  set_tests_properties(build_date PROPERTIES PASS_REGULAR_EXPRESSION "^Arithmetics\\. [^\n]*, ${day}\r?\n")
endif()
