# Our own texts on pseudo-terminals in a UTF-8 and in the C locale, and on pipes and
# files in a UTF-8 locale. timer and stopwatch run as their stepping-clock copies.
# Windows has no pseudo-terminal.
if(NOT WIN32)
  batchkit_test(terminal_test
    SOURCES terminal_test.cpp
    PLATFORM none
    PROGRAMS colcopy cellpick progname argcount timer_stepping_clock stopwatch_stepping_clock)
  target_compile_definitions(terminal_test PRIVATE STEPPING_CLOCK_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()

# Code page 866 as UTF-8, against the system's own converter.
batchkit_test(cp866_utf8_test SOURCES cp866_utf8_test.cpp PLATFORM out)

# A locale's character set read from its name, for a C library that cannot tell it.
if(NOT WIN32)
  batchkit_test(locale_name_test SOURCES locale_name_test.cpp PLATFORM out)
endif()
