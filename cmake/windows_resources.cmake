# What Windows shows of each program: a version resource, which Explorer's Details tab
# and Windows Installer read (the MSI's File table takes each program's version from
# it, packaging/windows_msi.cmake), and an application manifest. windres, of the
# toolchain's MinGW-w64, compiles them from cmake/windows_program.rc.in into an object
# linked into the program; the same sources give the same bytes.
#
# The manifest, cmake/windows_program.manifest, is the same for every program, and
# embedded as it is, without comments: the program runs with the rights of whoever
# starts it (asInvoker), never elevated and, as a 32-bit program, never with its
# writes redirected into a virtual store; and it knows the systems from Windows 7 to
# Windows 11, the supportedOS entries in turn those of Windows 7, 8, 8.1, and 10 and
# 11. It asks for nothing else: no long paths, no code page, no display scaling.
#
# The version is the project's; the product is the project; the company and the
# copyright are the licence's (its line "Copyright (c) YEAR HOLDER"); the description
# is the program's own line, as batchkit_program() has it.
if(NOT WIN32)
  return()
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _batchkit_copyright REGEX "^Copyright \\(c\\) [0-9]+ .+$")
if(NOT _batchkit_copyright MATCHES "^Copyright \\(c\\) [0-9]+ (.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\" for the programs' version resources")
endif()
set(BATCHKIT_COPYRIGHT "${_batchkit_copyright}")
set(BATCHKIT_AUTHORS "${CMAKE_MATCH_1}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# batchkit_windows_resources(NAME DESCRIPTION): links the version resource and the
# manifest into program NAME.
function(batchkit_windows_resources name description)
  set(NAME ${name})
  set(PRODUCT ${PROJECT_NAME})
  set(VERSION ${PROJECT_VERSION})
  set(VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(AUTHORS "${BATCHKIT_AUTHORS}")
  set(COPYRIGHT "${BATCHKIT_COPYRIGHT}")
  string(REPLACE "\"" "\"\"" DESCRIPTION "${description}")  # a quote within a text of a .rc file
  set(MANIFEST ${PROJECT_SOURCE_DIR}/cmake/windows_program.manifest)
  set(folder ${CMAKE_BINARY_DIR}/resources)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_program.rc.in ${folder}/${name}.rc @ONLY)
  # The preprocessor is named, as windres would otherwise look for a gcc of its own
  # prefix, which Debian installs only as an alternative.
  add_custom_command(OUTPUT ${folder}/${name}.res.o
    COMMAND ${CMAKE_RC_COMPILER} --preprocessor=${CMAKE_CXX_COMPILER} --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
            --output-format=coff --input=${folder}/${name}.rc --output=${folder}/${name}.res.o
    DEPENDS ${folder}/${name}.rc ${MANIFEST}
    COMMENT "Version resource and manifest of ${name}.exe"
    VERBATIM)
  set_source_files_properties(${folder}/${name}.res.o PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${name} PRIVATE ${folder}/${name}.res.o)
endfunction()
