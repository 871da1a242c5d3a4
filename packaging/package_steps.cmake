# Read by cpack once for each Linux package it makes (CPACK_PROJECT_CONFIG_FILE), with
# CPACK_GENERATOR naming the kind: the build's SOURCE_DATE_EPOCH (package_time.cmake)
# and the steps that turn the installed tree into that package, before it is made
# (CPACK_PRE_BUILD_SCRIPTS, in their order) and after.
include(${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)

set(_steps ${CMAKE_CURRENT_LIST_DIR})
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PRE_BUILD_SCRIPTS ${_steps}/linux_files.cmake ${_steps}/debian_files.cmake
    ${_steps}/package_tree.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${_steps}/deb_members.cmake)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_PRE_BUILD_SCRIPTS ${_steps}/linux_files.cmake ${_steps}/rpm_files.cmake
    ${_steps}/package_tree.cmake)
  set(CPACK_POST_BUILD_SCRIPTS "")
  # The %changelog, from CHANGELOG.md as it is when the package is made.
  include(${_steps}/rpm_changelog.cmake)
  set(CPACK_RPM_CHANGELOG_FILE ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/rpm-changelog)
  rpm_changelog(${CPACK_BATCHKIT_SOURCE_DIR}/CHANGELOG.md ${CPACK_RPM_CHANGELOG_FILE})
endif()
