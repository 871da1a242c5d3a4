# Checks packaging/debian_changelog.cmake:
#   cmake -DSOURCE=dir -DVERSION=x.y.z -DSCRATCH=dir [-DPARSER=dpkg-parsechangelog] -P ...
# - the fixture changelog.md gives exactly changelog.Debian (its Unreleased section
#   left out);
# - a newest release other than the package's version is refused, and so is an
#   Unreleased section below a release;
# - the project's CHANGELOG.md converts for the project's version, and dpkg-parsechangelog
#   (when found) reads it back as that version.
cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})
set(problems "")
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})

# convert(MARKDOWN VERSION OUTPUT STATUS_VAR ERRORS_VAR)
function(convert markdown version output status_var errors_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMARKDOWN=${markdown} -DOUTPUT=${output}
    -DCPACK_PACKAGE_NAME=batchkit -DCPACK_PACKAGE_VERSION=${version}
    -DCPACK_DEBIAN_PACKAGE_RELEASE=3 "-DCPACK_DEBIAN_PACKAGE_MAINTAINER=Jane Doe <jane@example.org>"
    -P ${SOURCE}/packaging/debian_changelog.cmake
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  # CMake wraps a long error message at spaces (a long checkout path makes it long),
  # so the words are compared with every run of white space as one space.
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  set(${status_var} ${status} PARENT_SCOPE)
  # CMake breaks a long message into indented lines, where the paths are long.
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()

convert(${here}/changelog.md 2.0.0 ${SCRATCH}/fixture status errors)
if(NOT status EQUAL 0)
  string(APPEND problems "the fixture failed to convert:\n${errors}")
else()
  file(READ ${SCRATCH}/fixture made)
  file(READ ${here}/changelog.Debian expected)
  if(NOT made STREQUAL expected)
    string(APPEND problems "the fixture converts to\n${made}\nexpected\n${expected}")
  endif()
endif()

convert(${here}/changelog.md 2.0.1 ${SCRATCH}/mismatch status errors)
if(status EQUAL 0 OR NOT errors MATCHES "the newest release is 2\\.0\\.0")
  string(APPEND problems "a newest release of another version converts (exit ${status}):\n${errors}")
endif()

file(READ ${here}/changelog.md fixture)
string(REPLACE "## Unreleased\n" "" misplaced "${fixture}")
string(REPLACE "## 1.0.0" "## Unreleased\n\n- Too late.\n\n## 1.0.0" misplaced "${misplaced}")
file(WRITE ${SCRATCH}/misplaced.md "${misplaced}")
convert(${SCRATCH}/misplaced.md 2.0.0 ${SCRATCH}/misplaced status errors)
if(status EQUAL 0 OR NOT errors MATCHES "## Unreleased")
  string(APPEND problems "an Unreleased section below a release converts (exit ${status}):\n${errors}")
endif()

convert(${SOURCE}/CHANGELOG.md ${VERSION} ${SCRATCH}/project status errors)
if(NOT status EQUAL 0)
  string(APPEND problems "CHANGELOG.md failed to convert:\n${errors}")
elseif(PARSER)
  execute_process(COMMAND ${PARSER} -l ${SCRATCH}/project -S Version
    RESULT_VARIABLE status OUTPUT_VARIABLE parsed ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT parsed STREQUAL "${VERSION}-3" OR NOT errors STREQUAL "")
    string(APPEND problems "dpkg-parsechangelog reads version '${parsed}' (exit ${status}):\n${errors}")
  endif()
endif()

file(REMOVE_RECURSE ${SCRATCH})
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
