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
