# batchkit_date_text(EPOCH OUT): the day of EPOCH (seconds since 1970, UTC; empty for
# the present moment) as the usage texts show it: "Dec 25 2026", "Jan  2 2027", the
# month's English abbreviation, a day below 10 after two spaces, the year. The month
# names are our own, so that no locale can change them.
function(batchkit_date_text epoch out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  # string(TIMESTAMP) reads the moment from SOURCE_DATE_EPOCH when it is set.
  if(epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
  string(TIMESTAMP month "%m" UTC)
  string(TIMESTAMP day "%d" UTC)
  string(TIMESTAMP year "%Y" UTC)
  if(DEFINED saved)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR index "${month} - 1")  # math() reads "08" as decimal
  list(GET names ${index} name)
  string(REGEX REPLACE "^0" " " day "${day}")
  set(${out} "${name} ${day} ${year}" PARENT_SCOPE)
endfunction()

# Script mode, for the test of the conversion: cmake -DEPOCH=N -P build_date.cmake
# prints the text of N.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  batchkit_date_text("${EPOCH}" text)
  message("${text}")
endif()
