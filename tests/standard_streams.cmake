# Standard output that fails or goes away, standard output named as the output file,
# and standard streams closed at start, end to end. timer and stopwatch run as their
# stepping-clock copies (progress.cmake), whose standard output is the programs' own.
batchkit_test(standard_streams_test
  SOURCES standard_streams_test.cpp
  PLATFORM none
  PROGRAMS cellpick colcopy colmerge colmerge2 ZEPT progname argcount arglist
           timer_stepping_clock stopwatch_stepping_clock)
target_compile_definitions(standard_streams_test PRIVATE STEPPING_CLOCK_DIR="${CMAKE_CURRENT_BINARY_DIR}")

# The shared standard output over a system side that writes LF as CR LF and our texts
# in UTF-8, as Windows does on a console set to 65001, and keeps each send.
batchkit_test(out_shaping_test
  SOURCES out_shaping_test.cpp fakes/shaping_out_system.cpp ${PROJECT_SOURCE_DIR}/platform/out.cpp
    ${PROJECT_SOURCE_DIR}/platform/cp866_utf8.cpp
  PLATFORM none)
# Under wine: standard output a Linux pipe whose reader has gone, which wine reports
# otherwise than Windows does.
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME reader_gone_under_wine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/reader_gone_under_wine.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:ZEPT>)
endif()
