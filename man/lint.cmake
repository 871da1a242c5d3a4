# Lints one manual page: cmake -DGROFF=... -DPAGE=... -DVERSION=... -P lint.cmake
# The page must render without any groff warning, carry the title line and the
# sections a reader looks for, and refer only to pages that exist.
cmake_minimum_required(VERSION 3.25)

# Pages of other packages that batchkit's pages may refer to.
set(foreign_pages iconv.1 printf.1 expr.1)

if(NOT GROFF)
  message(FATAL_ERROR "groff not found (Debian package groff-base)")
endif()
get_filename_component(page_dir ${PAGE} DIRECTORY)
get_filename_component(file_name ${PAGE} NAME)
string(REGEX MATCH "^(.+)\\.([1-9])$" matched ${file_name})
set(name ${CMAKE_MATCH_1})
set(section ${CMAKE_MATCH_2})
set(problems "")

# groff exits 0 after warnings, so any text on standard error is a failure.
execute_process(COMMAND ${GROFF} -k -man -ww -z -Tutf8 ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  string(APPEND problems "groff (exit ${status}):\n${warnings}")
endif()

file(STRINGS ${PAGE} lines ENCODING UTF-8)
file(READ ${PAGE} text)

set(title_line "^\\.TH ${name} ${section} [0-9]+-[0-9]+-[0-9]+ \"batchkit ${VERSION}\" \"batchkit manual\"$")
set(has_title FALSE)
set(sections "")
set(name_line "")
set(after_name FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "${title_line}")
    set(has_title TRUE)
  endif()
  if(after_name)
    set(name_line "${line}")
    set(after_name FALSE)
  endif()
  if(line MATCHES "^\\.SH (.+)$")
    string(REPLACE "\"" "" heading "${CMAKE_MATCH_1}")
    list(APPEND sections "${heading}")
    if(heading STREQUAL "NAME")
      set(after_name TRUE)
    endif()
  endif()
endforeach()
if(NOT has_title)
  string(APPEND problems "no title line of the form: .TH ${name} ${section} YYYY-MM-DD \"batchkit ${VERSION}\" \"batchkit manual\"\n")
endif()
if(NOT name_line MATCHES "^${name} \\\\- .")
  string(APPEND problems "the NAME section must read \"${name} \\- what it does\"\n")
endif()

if(section STREQUAL "1")
  set(required NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO")
else()
  set(required NAME DESCRIPTION EXAMPLES "SEE ALSO")
endif()
foreach(heading IN LISTS required)
  if(NOT heading IN_LIST sections)
    string(APPEND problems "section ${heading} missing\n")
  endif()
endforeach()

# The table tools explain their switches and the table file format.
if(name MATCHES "^(colmerge|colmerge2|colcopy|cellpick)$")
  foreach(heading Switches "Table files")
    if(NOT text MATCHES "\n\\.SS ${heading}\n")
      string(APPEND problems "subsection ${heading} missing\n")
    endif()
  endforeach()
endif()

# A page that quotes the Russian texts says when they appear in UTF-8 and when in code
# page 866, and how to get the code page 866 bytes on a terminal. Cyrillic letters in
# UTF-8 begin with the byte 0xD0 or 0xD1.
string(ASCII 208 cyrillic_d0)
string(ASCII 209 cyrillic_d1)
if(text MATCHES "[${cyrillic_d0}${cyrillic_d1}]")
  foreach(phrase "locale uses UTF\\\\-8" "code page 866 bytes" "LC_ALL=C")
    if(NOT text MATCHES "${phrase}")
      string(APPEND problems "Russian texts quoted, but the page does not say \"${phrase}\"\n")
    endif()
  endforeach()
endif()

string(REGEX MATCHALL "\n\\.BR [A-Za-z0-9]+ \\([1-9]\\)" references "${text}")
foreach(reference IN LISTS references)
  string(REGEX MATCH "([A-Za-z0-9]+) \\(([1-9])\\)" matched "${reference}")
  set(target ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  if(NOT EXISTS ${page_dir}/${target} AND NOT target IN_LIST foreign_pages)
    string(APPEND problems "refers to ${CMAKE_MATCH_1}(${CMAKE_MATCH_2}), which is no page\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${file_name}:\n${problems}")
endif()
