# debian_changelog(MARKDOWN OUTPUT): writes the releases of MARKDOWN, a changelog in
# the form of CHANGELOG.md, to OUTPUT as a Debian changelog: one entry a release for
# unstable, newest first, each bullet re-wrapped to 80 columns and its `code` marks
# dropped, signed by the maintainer at the release's time. Takes the package's name,
# version, Debian revision and maintainer from CPACK_PACKAGE_NAME,
# CPACK_PACKAGE_VERSION, CPACK_DEBIAN_PACKAGE_RELEASE and
# CPACK_DEBIAN_PACKAGE_MAINTAINER. The newest release must be the package's version;
# older releases get Debian revision 1. An "## Unreleased" section above the newest
# release gathers the changes for the next one; it is no part of the Debian changelog
# until it gets a release heading.
#
# Also a script: cmake -DMARKDOWN=... -DOUTPUT=... -DCPACK_...=... -P debian_changelog.cmake
cmake_minimum_required(VERSION 3.25)

# CMake lists split at ';' and hold '[' ']' in pairs: the text carries other bytes
# for them while it is taken apart.
string(ASCII 1 _semicolon)
string(ASCII 2 _open)
string(ASCII 3 _close)

# _wrap(TEXT OUT): TEXT without its ` marks, as lines of at most 80 bytes, "  * "
# before the first and four spaces before the others. A word too long for a line gets
# a line of its own.
function(_wrap text out)
  set(width 76)
  string(REGEX REPLACE "[ \n]+" " " rest "${text}")
  string(STRIP "${rest}" rest)
  set(lines "")
  set(indent "  * ")
  string(REPLACE "`" "" rest "${rest}")
  math(EXPR window "${width} + 1")
  string(LENGTH "${rest}" length)
  while(length GREATER width)
    string(SUBSTRING "${rest}" 0 ${window} head)
    string(FIND "${head}" " " cut REVERSE)
    if(cut LESS 1)
      string(FIND "${rest}" " " cut)
      if(cut LESS 0)
        break()
      endif()
    endif()
    string(SUBSTRING "${rest}" 0 ${cut} line)
    string(APPEND lines "${indent}${line}\n")
    set(indent "    ")
    math(EXPR cut "${cut} + 1")
    string(SUBSTRING "${rest}" ${cut} -1 rest)
    string(LENGTH "${rest}" length)
  endwhile()
  string(APPEND lines "${indent}${rest}\n")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# _signature(DATE TIME OUT): the trailer line of an entry released at DATE TIME UTC.
function(_signature date time out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${date} ${time} UTC"
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "no such time: ${date} ${time} UTC")
  endif()
  set(${out} " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${stamp}\n" PARENT_SCOPE)
endfunction()

function(debian_changelog markdown output)
  file(READ ${markdown} text)
  string(REPLACE ";" "${_semicolon}" text "${text}")
  string(REPLACE "[" "${_open}" text "${text}")
  string(REPLACE "]" "${_close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(heading "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+) ([0-9]+:[0-9]+) UTC\\)$")
  set(result "")
  set(version "")  # of the release being read; empty before the first
  set(bullet "")
  set(signature "")
  foreach(line IN LISTS lines ITEMS "## end")
    if(version AND (line MATCHES "^## " OR line MATCHES "^- " OR line STREQUAL ""))
      if(NOT bullet STREQUAL "")
        _wrap("${bullet}" wrapped)
        string(APPEND result "${wrapped}")
        set(bullet "")
      endif()
    endif()
    if(line STREQUAL "## Unreleased" AND NOT version)
      continue()  # read as the text before the first release
    endif()
    if(line MATCHES "^## ")
      if(version)
        string(APPEND result "\n${signature}")
      endif()
      if(line STREQUAL "## end")
        break()
      endif()
      if(NOT line MATCHES "${heading}")
        message(FATAL_ERROR "${markdown}: not a release heading: ${line}")
      endif()
      set(revision 1)
      if(NOT version)
        if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
          message(FATAL_ERROR "${markdown}: the newest release is ${CMAKE_MATCH_1}, "
            "the package's version ${CPACK_PACKAGE_VERSION}")
        endif()
        set(revision ${CPACK_DEBIAN_PACKAGE_RELEASE})
      else()
        string(APPEND result "\n")
      endif()
      set(version ${CMAKE_MATCH_1})
      _signature(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} signature)
      string(APPEND result "${CPACK_PACKAGE_NAME} (${version}-${revision}) unstable; urgency=medium\n\n")
    elseif(version AND line MATCHES "^- (.*)$")
      set(bullet "${CMAKE_MATCH_1}")
    elseif(version AND NOT bullet STREQUAL "" AND line MATCHES "^  +(.*)$")
      string(APPEND bullet " ${CMAKE_MATCH_1}")
    elseif(version AND NOT line STREQUAL "")
      message(FATAL_ERROR "${markdown}: neither a bullet nor its continuation: ${line}")
    endif()
  endforeach()
  if(NOT version)
    message(FATAL_ERROR "${markdown}: no release heading")
  endif()

  string(REPLACE "${_semicolon}" ";" result "${result}")
  string(REPLACE "${_open}" "[" result "${result}")
  string(REPLACE "${_close}" "]" result "${result}")
  file(WRITE ${output} "${result}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  debian_changelog(${MARKDOWN} ${OUTPUT})
endif()
