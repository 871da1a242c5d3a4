# Reproducible builds: two builds of the same sources give the same bytes, whatever
# the folder, the time, the time zone and the umask they are made with, and whatever
# compiler makes them.
#
# - The build date of the usage texts is made here, never asked of a compiler (clang++
#   takes __DATE__ from the clock, whatever SOURCE_DATE_EPOCH says, and -Wdate-time
#   keeps __DATE__ and __TIME__ out of the sources): the day of SOURCE_DATE_EPOCH in
#   UTC, as the caller set it when configuring, or else of the time of the newest
#   release in CHANGELOG.md, as dpkg-buildpackage takes it from debian/changelog. The
#   header batchkit_build_date.h in the build folder hands it to the code
#   (console/notice.h).
# - The linkers get SOURCE_DATE_EPOCH too: MinGW-w64's writes it as the time stamp of
#   a Windows program.
# - No build path reaches a shipped file: -ffile-prefix-map writes the source folder
#   as "." and the build folder as "build" in the debug information and in __FILE__,
#   and the build IDs, which the linker computes over all of it, agree then too.
# - The package's archives: their member times are SOURCE_DATE_EPOCH (CPack reads it),
#   and their modes and order are set by packaging/ whatever the umask.
#
# BATCHKIT_SOURCE_DATE_EPOCH is the value used, empty where there is none.

# batchkit_release_epoch(MARKDOWN OUT): the time of the newest release heading of
# MARKDOWN, "## VERSION (YYYY-MM-DD HH:MM UTC)", in seconds since 1970; empty if none.
# A heading without a time ("## Unreleased") is passed over.
function(batchkit_release_epoch markdown out)
  set(${out} "" PARENT_SCOPE)
  file(STRINGS ${markdown} headings REGEX "^## ")
  foreach(heading IN LISTS headings)
    if(heading MATCHES "^## [^ ]+ \\(([0-9]+)-([0-9]+)-([0-9]+) ([0-9]+):([0-9]+) UTC\\)$")
      # Days since 1970-01-01 of a date of the proleptic Gregorian calendar, with the
      # year taken from March on, so that the leap day ends it.
      math(EXPR month "${CMAKE_MATCH_2}")  # without a leading zero
      set(year ${CMAKE_MATCH_1})
      if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
      endif()
      math(EXPR era "${year} / 400")
      math(EXPR year_of_era "${year} - ${era} * 400")
      math(EXPR shifted_month "(${month} + 9) % 12")
      math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${CMAKE_MATCH_3} - 1")
      math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
      math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
      math(EXPR epoch "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60")
      set(${out} ${epoch} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(BATCHKIT_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  batchkit_release_epoch(${PROJECT_SOURCE_DIR}/CHANGELOG.md BATCHKIT_SOURCE_DATE_EPOCH)
  # A new release heading gives a new date: configure again when the file changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
endif()
if(NOT BATCHKIT_SOURCE_DATE_EPOCH MATCHES "^([0-9]+)?$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${BATCHKIT_SOURCE_DATE_EPOCH}', not a number of seconds")
endif()
if(BATCHKIT_SOURCE_DATE_EPOCH)
  set(CMAKE_CXX_LINKER_LAUNCHER
    ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BATCHKIT_SOURCE_DATE_EPOCH} ${CMAKE_CXX_LINKER_LAUNCHER})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/build_date.cmake)
batchkit_date_text("${BATCHKIT_SOURCE_DATE_EPOCH}" BATCHKIT_BUILD_DATE)
set(BATCHKIT_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${BATCHKIT_GENERATED_DIR}/batchkit_build_date.h CONTENT
  "// Made by the build (cmake/reproducible.cmake): the day the usage texts show.\n#pragma once\n\n#define BATCHKIT_BUILD_DATE \"@BATCHKIT_BUILD_DATE@\"\n" @ONLY)
include_directories(${BATCHKIT_GENERATED_DIR})  # every target's: the programs, their tests and copies

# Not in the builds that check the code (sanitizers, coverage, fuzzing): nothing of
# theirs is shipped, and their reports name the files where they are.
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT (BATCHKIT_SANITIZE OR BATCHKIT_COVERAGE OR BATCHKIT_FUZZ))
  # The later map wins where both match, as the build folder inside the sources does.
  set(BATCHKIT_PREFIX_MAPS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  add_compile_options(${BATCHKIT_PREFIX_MAPS})
  # Link-time optimisation writes the debug information of the programs at the link.
  add_link_options(${BATCHKIT_PREFIX_MAPS})
endif()
