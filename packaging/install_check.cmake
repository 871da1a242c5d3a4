# Installs a build into a scratch prefix and checks the tree:
#   cmake -DBUILD=dir -DPREFIX=dir -DPROGRAMS=a,b,... -DMAN_DIR=dir -DLICENSE=path
#         [-DSUFFIX=.exe] [-DWINDOWS=ON] -P install_check.cmake
# PREFIX/bin must hold exactly the programs (named with SUFFIX), each executable and
# with its page; PREFIX/share/man/manN exactly the pages of MAN_DIR, uncompressed, or
# on WINDOWS PREFIX/doc exactly those pages rendered as PAGE.N.html, and
# PREFIX/README-Windows.txt; and PREFIX/LICENSE (a path below PREFIX) the licence, on
# WINDOWS in CR LF.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${errors}")
endif()
cmake_minimum_required(VERSION 3.25)

set(problems "")
string(REPLACE "," ";" programs "${PROGRAMS}")
if(programs STREQUAL "")
  string(APPEND problems "the build defines no programs\n")
endif()
list(SORT programs)
list(TRANSFORM programs APPEND "${SUFFIX}" OUTPUT_VARIABLE executables)
file(GLOB binaries RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
list(SORT binaries)
if(NOT binaries STREQUAL executables)
  string(APPEND problems "bin holds [${binaries}], the build defines [${executables}]\n")
endif()
foreach(program IN LISTS programs)
  set(executable ${PREFIX}/bin/${program}${SUFFIX})
  execute_process(COMMAND test -f ${executable} -a -x ${executable}
    RESULT_VARIABLE not_executable)
  if(not_executable)
    string(APPEND problems "bin/${program} is no executable file\n")
  endif()
  if(NOT EXISTS ${MAN_DIR}/${program}.1)
    string(APPEND problems "${program} has no manual page\n")
  endif()
endforeach()

file(GLOB pages RELATIVE ${MAN_DIR} ${MAN_DIR}/*.[1-9])
list(SORT pages)
if(WINDOWS)
  file(GLOB installed_pages RELATIVE ${PREFIX}/doc ${PREFIX}/doc/*)
  list(TRANSFORM pages APPEND .html OUTPUT_VARIABLE expected_pages)
  if(NOT EXISTS ${PREFIX}/README-Windows.txt)
    string(APPEND problems "no README-Windows.txt\n")
  endif()
else()
  file(GLOB installed_pages RELATIVE ${PREFIX}/share/man ${PREFIX}/share/man/man*/*)
  set(expected_pages "")
  foreach(page IN LISTS pages)
    string(REGEX MATCH "[1-9]$" section ${page})
    list(APPEND expected_pages man${section}/${page})
  endforeach()
endif()
list(SORT installed_pages)
list(SORT expected_pages)
if(NOT installed_pages STREQUAL expected_pages)
  string(APPEND problems "the installed pages are [${installed_pages}], expected [${expected_pages}]\n")
endif()

if(NOT EXISTS ${PREFIX}/${LICENSE})
  string(APPEND problems "no ${LICENSE}\n")
elseif(WINDOWS)
  # Text for Windows: every line ends with CR LF. file(READ) drops CRs but as HEX, here
  # with a blank after each byte, so that a match cannot straddle two.
  file(READ ${PREFIX}/${LICENSE} licence HEX)
  string(REGEX REPLACE "(..)" "\\1 " licence "${licence}")
  string(REGEX MATCHALL "0a " line_ends "${licence}")
  string(REGEX MATCHALL "0d 0a " cr_lf "${licence}")
  list(LENGTH line_ends all)
  list(LENGTH cr_lf with_cr)
  if(all EQUAL 0 OR NOT all EQUAL with_cr)
    string(APPEND problems "${LICENSE} is no text in CR LF: ${with_cr} of its ${all} line ends are CR LF\n")
  endif()
endif()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "install into ${PREFIX}:\n${problems}")
endif()
