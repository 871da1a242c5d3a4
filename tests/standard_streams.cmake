# Standard output that fails or goes away, standard output named as the output file,
# and standard streams closed at start, end to end. timer and stopwatch run as their
# stepping-clock copies (progress.cmake), whose standard output is the programs' own.
batchkit_test(standard_streams_test
  SOURCES standard_streams_test.cpp
  PLATFORM none
  PROGRAMS cellpick colcopy colmerge colmerge2 ZEPT progname argcount arglist
           timer_stepping_clock stopwatch_stepping_clock)
target_compile_definitions(standard_streams_test PRIVATE STEPPING_CLOCK_DIR="${CMAKE_CURRENT_BINARY_DIR}")
