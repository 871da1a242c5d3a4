# Windows only: our own texts on a console in each output code page, the user's bytes
# unchanged, arguments as typed, pipes and files in code page 866, and timer and
# stopwatch live on the real clock. The test needs a console; under wine it runs through
# wine_console.sh, which gives it one on a pseudo-terminal (script, from util-linux).
# Without one its cases skip.
if(WIN32)
  find_program(BATCHKIT_SCRIPT script)
  set(on_console)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND BATCHKIT_SCRIPT)
    set(on_console ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_console.sh ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  batchkit_test(console_windows_test
    SOURCES console_windows_test.cpp
    PLATFORM none
    PROGRAMS cellpick argcount progname arglist timer stopwatch
    EMULATOR ${on_console})
endif()

# Windows only: the console writer against a stand-in that answers as a Windows 7
# console does, whose writes report characters rather than bytes.
if(WIN32)
  batchkit_test(console_writer_test SOURCES console_writer_test.cpp PLATFORM console)
endif()
