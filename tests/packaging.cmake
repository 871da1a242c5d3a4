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

# The build date of the usage texts is SOURCE_DATE_EPOCH's (cmake/reproducible.cmake),
# in the form of __DATE__: "Dec 22 2026", a day below 10 after two spaces.
if(BATCHKIT_SOURCE_DATE_EPOCH AND TARGET ZEPT)
  set(ENV{SOURCE_DATE_EPOCH} ${BATCHKIT_SOURCE_DATE_EPOCH})  # string(TIMESTAMP) reads it too
  string(TIMESTAMP month "%b" UTC)
  string(TIMESTAMP day "%d" UTC)
  string(TIMESTAMP year "%Y" UTC)
  string(REGEX REPLACE "^0" " " day "${day}")
  add_test(NAME build_date COMMAND ZEPT)
  set_tests_properties(build_date PROPERTIES
    PASS_REGULAR_EXPRESSION "^Arithmetics\\. [^\n]*, ${month} ${day} ${year}\r?\n")
endif()
