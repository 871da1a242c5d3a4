# Link-time optimisation of the programs: the compiler sees a program and every
# module object it links as one unit, so that calls across files (the cursor's and the
# writer's per field and per row) are inlined as calls within a file are.
#
# It is left off where the build checks the sources rather than their speed: under
# the sanitizers, for coverage and for fuzzing, whose reports and counters are about
# the code as written, and whose long links it would only lengthen. It is left off
# outside ELF systems too, where the port chooses its own flags.
option(BATCHKIT_LTO "Link-time optimisation of the programs" ON)

set(BATCHKIT_PROGRAMS_LTO FALSE)
if(BATCHKIT_LTO AND BATCHKIT_ELF AND NOT (BATCHKIT_SANITIZE OR BATCHKIT_COVERAGE OR BATCHKIT_FUZZ))
  include(CheckIPOSupported)
  check_ipo_supported(RESULT lto_supported OUTPUT lto_output LANGUAGES CXX)
  if(lto_supported)
    set(BATCHKIT_PROGRAMS_LTO TRUE)
  else()
    message(STATUS "Programs: no link-time optimisation (${lto_output})")
  endif()
endif()
