# Writes the build's facts into packaging/batchkit.spec, the spec file that builds
# batchkit from a release tarball: the tags Name, Version, Release, Summary, License
# and Group, the %description and the %changelog, taken from the RPM package's settings
# in BUILD/CPackConfig.cmake (packaging/CMakeLists.txt, packaging/rpm.cmake) and from
# CHANGELOG.md, whose releases are signed by the authors. The rest of the spec is its
# own. With CHECK it changes nothing and fails while the spec differs (the test
# rpm_spec), leaving what it would be in BUILD/batchkit.spec.
#   cmake -DBUILD=build [-DCHECK=ON] -P packaging/rpm_spec.cmake
cmake_minimum_required(VERSION 3.25)
include(${BUILD}/CPackConfig.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/rpm_changelog.cmake)
set(spec_file ${CPACK_BATCHKIT_SOURCE_DIR}/packaging/batchkit.spec)
file(READ ${spec_file} spec)

# _set_tag(TAG VALUE): the line "TAG:  ..." of the spec holds VALUE, at its column.
function(_set_tag tag value)
  if(NOT spec MATCHES "\n${tag}: +[^\n]*\n")
    message(FATAL_ERROR "${spec_file}: no tag ${tag}")
  endif()
  string(REGEX REPLACE "\n(${tag}: +)[^\n]*\n" "\n\\1${value}\n" spec "${spec}")
  set(spec "${spec}" PARENT_SCOPE)
endfunction()

# _set_section(NAME BODY): the lines after the line %NAME, up to the next section (a
# line starting with '%') or the end, are BODY.
function(_set_section name body)
  string(FIND "${spec}" "\n%${name}\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "${spec_file}: no section %${name}")
  endif()
  string(LENGTH "\n%${name}\n" heading)
  math(EXPR start "${start} + ${heading}")
  string(SUBSTRING "${spec}" 0 ${start} before)
  string(SUBSTRING "${spec}" ${start} -1 after)
  string(FIND "${after}" "\n%" end)
  if(end LESS 0)
    set(after "")
  else()
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${after}" ${end} -1 after)
    set(after "\n${after}")  # the empty line before the next section
  endif()
  set(spec "${before}${body}${after}" PARENT_SCOPE)
endfunction()

_set_tag(Name "${CPACK_PACKAGE_NAME}")
_set_tag(Version "${CPACK_PACKAGE_VERSION}")
_set_tag(Release "${CPACK_RPM_PACKAGE_RELEASE}%{?dist}")
_set_tag(Summary "${CPACK_RPM_PACKAGE_SUMMARY}")
_set_tag(License "${CPACK_RPM_PACKAGE_LICENSE}")
_set_tag(Group "${CPACK_RPM_PACKAGE_GROUP}")
string(REPLACE "%" "%%" description "${CPACK_RPM_PACKAGE_DESCRIPTION}")
_set_section(description "${description}\n")
set(CPACK_PACKAGE_CONTACT "${CPACK_BATCHKIT_AUTHORS}")
rpm_changelog(${CPACK_BATCHKIT_SOURCE_DIR}/CHANGELOG.md ${BUILD}/batchkit.spec.changelog)
file(READ ${BUILD}/batchkit.spec.changelog changelog)
file(REMOVE ${BUILD}/batchkit.spec.changelog)
_set_section(changelog "${changelog}")

if(NOT CHECK)
  file(WRITE ${spec_file} "${spec}")
  return()
endif()
file(READ ${spec_file} committed)
if(NOT committed STREQUAL spec)
  file(WRITE ${BUILD}/batchkit.spec "${spec}")
  message(FATAL_ERROR "packaging/batchkit.spec does not hold the build's facts, which are in "
    "${BUILD}/batchkit.spec (diff -u them); cmake -DBUILD=${BUILD} -P packaging/rpm_spec.cmake "
    "writes them into it.")
endif()
