# The progress bar and the transient text, recorded byte for byte.
batchkit_test(progress_test
  SOURCES bar_test.cpp transient_test.cpp fakes/recording_out.cpp
  LIBS batchkit_progress PLATFORM none)

# The run clock's arithmetic over raw readings that move when the test says.
batchkit_test(clock_test
  SOURCES clock_test.cpp fakes/stepping_clock.cpp
  PLATFORM clock)

# The system's own clock readings and wait, for real.
batchkit_test(clock_raw_test SOURCES clock_raw_test.cpp PLATFORM clock_raw)

# timer and stopwatch once more, linked with raw clock readings that move when the
# test says, so that their loops run in an instant with exact output.
foreach(program timer stopwatch)
  add_executable(${program}_stepping_clock ${PROJECT_SOURCE_DIR}/programs/${program}.cpp fakes/stepping_clock.cpp)
  target_link_libraries(${program}_stepping_clock PRIVATE batchkit_progress batchkit_console)
  batchkit_platform_objects(${program}_stepping_clock out clock)
endforeach()

batchkit_test(timing_programs_test
  SOURCES timing_programs_test.cpp
  PLATFORM none
  PROGRAMS timer stopwatch argcount timer_stepping_clock stopwatch_stepping_clock)
target_compile_definitions(timing_programs_test PRIVATE STEPPING_CLOCK_DIR="${CMAKE_CURRENT_BINARY_DIR}")
