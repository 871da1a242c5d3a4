# rpm_changelog(MARKDOWN OUTPUT): writes the releases of MARKDOWN, a changelog in the
# form of CHANGELOG.md, to OUTPUT as the body of an RPM %changelog: one entry a
# release, newest first, headed by the release's day, the maintainer and the
# version-release, then its bullets re-wrapped to 80 columns without their `code`
# marks, and a '%' doubled, as a spec file asks. Takes the package's version, release
# and maintainer from CPACK_PACKAGE_VERSION, CPACK_RPM_PACKAGE_RELEASE and
# CPACK_PACKAGE_CONTACT. The newest release must be the package's version; older
# releases get release 1. The Unreleased section is left out, as in the Debian
# changelog (changelog_releases.cmake reads them).
#
# Also a script: cmake -DMARKDOWN=... -DOUTPUT=... -DCPACK_...=... -P rpm_changelog.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/changelog_releases.cmake)

function(rpm_changelog markdown output)
  changelog_releases(${markdown} ${CPACK_PACKAGE_VERSION} release)
  set(result "")
  foreach(i RANGE 1 ${release_COUNT})
    set(revision 1)
    if(i EQUAL 1)
      set(revision ${CPACK_RPM_PACKAGE_RELEASE})
    else()
      string(APPEND result "\n")
    endif()
    changelog_date(${release_${i}_DATE} ${release_${i}_TIME} "+%a %b %d %Y" day)
    string(APPEND result "* ${day} ${CPACK_PACKAGE_CONTACT} - ${release_${i}_VERSION}-${revision}\n")
    foreach(bullet IN LISTS release_${i}_BULLETS)
      string(REPLACE "%" "%%" bullet "${bullet}")
      changelog_wrap("${bullet}" "- " "  " wrapped)
      string(APPEND result "${wrapped}")
    endforeach()
  endforeach()
  changelog_text("${result}" result)
  file(WRITE ${output} "${result}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  rpm_changelog(${MARKDOWN} ${OUTPUT})
endif()
