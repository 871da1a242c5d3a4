# The Debian changelog made from CHANGELOG.md at package time.
find_program(BATCHKIT_PARSECHANGELOG dpkg-parsechangelog)
set(parser "")
if(BATCHKIT_PARSECHANGELOG)
  set(parser -DPARSER=${BATCHKIT_PARSECHANGELOG})
endif()
add_test(NAME debian_changelog
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/debian-changelog ${parser}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian_changelog_check.cmake)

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
