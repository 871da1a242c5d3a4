# debian_changelog(MARKDOWN OUTPUT): writes the releases of MARKDOWN, a changelog in
# the form of CHANGELOG.md, to OUTPUT as a Debian changelog: one entry a release for
# unstable, newest first, each bullet re-wrapped to 80 columns and its `code` marks
# dropped, signed by the maintainer at the release's time. Takes the package's name,
# version, Debian revision and maintainer from CPACK_PACKAGE_NAME,
# CPACK_PACKAGE_VERSION, CPACK_DEBIAN_PACKAGE_RELEASE and
# CPACK_DEBIAN_PACKAGE_MAINTAINER. The newest release must be the package's version;
# older releases get Debian revision 1. An "## Unreleased" section above the newest
# release gathers the changes for the next one; it is no part of the Debian changelog
# until it gets a release heading (changelog_releases.cmake reads them).
#
# Also a script: cmake -DMARKDOWN=... -DOUTPUT=... -DCPACK_...=... -P debian_changelog.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/changelog_releases.cmake)

function(debian_changelog markdown output)
  changelog_releases(${markdown} ${CPACK_PACKAGE_VERSION} release)
  set(result "")
  foreach(i RANGE 1 ${release_COUNT})
    set(revision 1)
    if(i EQUAL 1)
      set(revision ${CPACK_DEBIAN_PACKAGE_RELEASE})
    else()
      string(APPEND result "\n")
    endif()
    string(APPEND result "${CPACK_PACKAGE_NAME} (${release_${i}_VERSION}-${revision}) unstable; urgency=medium\n\n")
    foreach(bullet IN LISTS release_${i}_BULLETS)
      changelog_wrap("${bullet}" "  * " "    " wrapped)
      string(APPEND result "${wrapped}")
    endforeach()
    changelog_date(${release_${i}_DATE} ${release_${i}_TIME} -R stamp)
    string(APPEND result "\n -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${stamp}\n")
  endforeach()
  changelog_text("${result}" result)
  file(WRITE ${output} "${result}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  debian_changelog(${MARKDOWN} ${OUTPUT})
endif()
