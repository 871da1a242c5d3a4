# Checks packaging/FORMAT_changelog.cmake, FORMAT debian or rpm:
#   cmake -DFORMAT=debian|rpm -DSOURCE=dir -DVERSION=x.y.z -DSCRATCH=dir [-DPARSER=program] -P ...
# - the fixture changelog.md gives exactly changelog.Debian or changelog.rpm (its
#   Unreleased section left out);
# - a newest release other than the package's version is refused, and so is an
#   Unreleased section below a release;
# - the project's CHANGELOG.md converts for the project's version, and the parser
#   (when found: dpkg-parsechangelog, or rpmspec over a spec of the changelog) reads it
#   back as that version without a complaint; rpmspec reads the fixture's per cent
#   signs back as they were.
cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})
set(problems "")
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
if(FORMAT STREQUAL "debian")
  set(expected_file ${here}/changelog.Debian)
  set(release CPACK_DEBIAN_PACKAGE_RELEASE)
  set(maintainer CPACK_DEBIAN_PACKAGE_MAINTAINER)
elseif(FORMAT STREQUAL "rpm")
  set(expected_file ${here}/changelog.rpm)
  set(release CPACK_RPM_PACKAGE_RELEASE)
  set(maintainer CPACK_PACKAGE_CONTACT)
else()
  message(FATAL_ERROR "FORMAT is '${FORMAT}', not debian or rpm")
endif()

# convert(MARKDOWN VERSION OUTPUT STATUS_VAR ERRORS_VAR)
function(convert markdown version output status_var errors_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMARKDOWN=${markdown} -DOUTPUT=${output}
    -DCPACK_PACKAGE_NAME=batchkit -DCPACK_PACKAGE_VERSION=${version}
    -D${release}=3 "-D${maintainer}=Jane Doe <jane@example.org>"
    -P ${SOURCE}/packaging/${FORMAT}_changelog.cmake
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  # CMake breaks a long message into indented lines, where the paths are long: the
  # words are compared with every run of white space as one space.
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  set(${status_var} ${status} PARENT_SCOPE)
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()

# rpm_read(CHANGELOG FORMAT OUT): what rpmspec reads, in its query FORMAT, from a spec
# whose %changelog is the file CHANGELOG; a complaint on standard error is a problem.
function(rpm_read changelog format out)
  file(READ ${changelog} entries)
  file(WRITE ${SCRATCH}/read.spec "Name: batchkit\nVersion: 1\nRelease: 1\nSummary: s\n"
    "License: MIT\n\n%description\nd\n\n%changelog\n${entries}")
  execute_process(COMMAND ${PARSER} -q --qf "${format}" ${SCRATCH}/read.spec
    RESULT_VARIABLE status OUTPUT_VARIABLE read ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    set(problems "${problems}rpmspec fails to read ${changelog} (exit ${status}):\n${errors}" PARENT_SCOPE)
  endif()
  set(${out} "${read}" PARENT_SCOPE)
endfunction()

convert(${here}/changelog.md 2.0.0 ${SCRATCH}/fixture status errors)
if(NOT status EQUAL 0)
  string(APPEND problems "the fixture failed to convert:\n${errors}")
else()
  file(READ ${SCRATCH}/fixture made)
  file(READ ${expected_file} expected)
  if(NOT made STREQUAL expected)
    string(APPEND problems "the fixture converts to\n${made}\nexpected\n${expected}")
  endif()
  if(FORMAT STREQUAL "rpm" AND PARSER)
    rpm_read(${SCRATCH}/fixture "%{CHANGELOGTEXT}" text)
    if(NOT text MATCHES "\n- A per cent sign stays one: 100 %, %{name}\\.$")
      string(APPEND problems "rpmspec reads the fixture's newest entry as\n${text}\n")
    endif()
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
elseif(PARSER AND FORMAT STREQUAL "debian")
  execute_process(COMMAND ${PARSER} -l ${SCRATCH}/project -S Version
    RESULT_VARIABLE status OUTPUT_VARIABLE parsed ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT parsed STREQUAL "${VERSION}-3" OR NOT errors STREQUAL "")
    string(APPEND problems "dpkg-parsechangelog reads version '${parsed}' (exit ${status}):\n${errors}")
  endif()
elseif(PARSER)
  rpm_read(${SCRATCH}/project "%{CHANGELOGNAME}" name)
  if(NOT name MATCHES " - ${VERSION}-3$")
    string(APPEND problems "rpmspec reads the newest entry of CHANGELOG.md as '${name}'\n")
  endif()
endif()

file(REMOVE_RECURSE ${SCRATCH})
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
