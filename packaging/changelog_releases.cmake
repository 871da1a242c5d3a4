# What the packages' changelogs share: the releases read from CHANGELOG.md and their
# bullets wrapped as text. debian_changelog.cmake and rpm_changelog.cmake write them
# each in its own form.
cmake_minimum_required(VERSION 3.25)

# CMake lists split at ';' and hold '[' ']' in pairs: the text carries other bytes
# for them while it is taken apart, until changelog_text() gives them back.
string(ASCII 1 _semicolon)
string(ASCII 2 _open)
string(ASCII 3 _close)

# changelog_releases(MARKDOWN VERSION PREFIX): the releases of MARKDOWN, newest first.
# Sets PREFIX_COUNT and, for each release I from 1, PREFIX_I_VERSION, PREFIX_I_DATE
# (YYYY-MM-DD), PREFIX_I_TIME (HH:MM, UTC) and PREFIX_I_BULLETS, the list of its
# bullets, each on one line. A release is a heading "## VERSION (YYYY-MM-DD HH:MM UTC)"
# and then its bullets ("- " and lines indented by two spaces that go on with it). The
# newest release must be VERSION. An "## Unreleased" section above it gathers the
# changes for the next one and is passed over, as is the text before it.
function(changelog_releases markdown version prefix)
  file(READ ${markdown} text)
  string(REPLACE ";" "${_semicolon}" text "${text}")
  string(REPLACE "[" "${_open}" text "${text}")
  string(REPLACE "]" "${_close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(heading "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+) ([0-9]+:[0-9]+) UTC\\)$")
  set(count 0)  # of the releases read; the one being read is the last
  set(bullets "")
  set(bullet "")
  foreach(line IN LISTS lines ITEMS "## end")
    if(count GREATER 0 AND (line MATCHES "^## " OR line MATCHES "^- " OR line STREQUAL ""))
      if(NOT bullet STREQUAL "")
        list(APPEND bullets "${bullet}")
        set(bullet "")
      endif()
    endif()
    if(line STREQUAL "## Unreleased" AND count EQUAL 0)
      continue()  # read as the text before the first release
    endif()
    if(line MATCHES "^## ")
      if(count GREATER 0)
        set(${prefix}_${count}_BULLETS "${bullets}" PARENT_SCOPE)
        set(bullets "")
      endif()
      if(line STREQUAL "## end")
        break()
      endif()
      if(NOT line MATCHES "${heading}")
        message(FATAL_ERROR "${markdown}: not a release heading: ${line}")
      endif()
      if(count EQUAL 0 AND NOT CMAKE_MATCH_1 STREQUAL version)
        message(FATAL_ERROR "${markdown}: the newest release is ${CMAKE_MATCH_1}, "
          "the package's version ${version}")
      endif()
      math(EXPR count "${count} + 1")
      set(${prefix}_${count}_VERSION ${CMAKE_MATCH_1} PARENT_SCOPE)
      set(${prefix}_${count}_DATE ${CMAKE_MATCH_2} PARENT_SCOPE)
      set(${prefix}_${count}_TIME ${CMAKE_MATCH_3} PARENT_SCOPE)
    elseif(count GREATER 0 AND line MATCHES "^- (.*)$")
      set(bullet "${CMAKE_MATCH_1}")
    elseif(count GREATER 0 AND NOT bullet STREQUAL "" AND line MATCHES "^  +(.*)$")
      string(APPEND bullet " ${CMAKE_MATCH_1}")
    elseif(count GREATER 0 AND NOT line STREQUAL "")
      message(FATAL_ERROR "${markdown}: neither a bullet nor its continuation: ${line}")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${markdown}: no release heading")
  endif()
  set(${prefix}_COUNT ${count} PARENT_SCOPE)
endfunction()

# changelog_wrap(TEXT FIRST OTHER OUT): TEXT without its ` marks, as lines of at most
# 80 bytes, FIRST before the first and OTHER, as long, before the others. A word too
# long for a line gets a line of its own.
function(changelog_wrap text first other out)
  string(LENGTH "${first}" indent_length)
  math(EXPR width "80 - ${indent_length}")
  string(REGEX REPLACE "[ \n]+" " " rest "${text}")
  string(STRIP "${rest}" rest)
  set(lines "")
  set(indent "${first}")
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
    set(indent "${other}")
    math(EXPR cut "${cut} + 1")
    string(SUBSTRING "${rest}" ${cut} -1 rest)
    string(LENGTH "${rest}" length)
  endwhile()
  string(APPEND lines "${indent}${rest}\n")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# changelog_date(DATE TIME FORMAT OUT): the time DATE TIME UTC written by date(1) in
# FORMAT, in English and UTC.
function(changelog_date date time format out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d "${date} ${time} UTC" "${format}"
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "no such time: ${date} ${time} UTC")
  endif()
  set(${out} "${stamp}" PARENT_SCOPE)
endfunction()

# changelog_text(TEXT OUT): TEXT with its ';', '[' and ']' given back.
function(changelog_text text out)
  string(REPLACE "${_semicolon}" ";" text "${text}")
  string(REPLACE "${_open}" "[" text "${text}")
  string(REPLACE "${_close}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
