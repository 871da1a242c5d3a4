# The expression evaluator, with a recording standard output, and ZEPT end to end.
batchkit_test(expr_test SOURCES expr_test.cpp fakes/recording_out.cpp
  LIBS batchkit_calc batchkit_console PLATFORM none)
batchkit_test(zept_test SOURCES zept_test.cpp LIBS batchkit_console PROGRAMS ZEPT)
