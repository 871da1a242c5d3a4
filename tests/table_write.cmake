# The writing side of the table library and the column tools. The writer's pieces are
# seen through a file platform that keeps every write apart.
batchkit_test(writer_test
  SOURCES writer_test.cpp copy_rows_test.cpp fakes/recording_file.cpp fakes/failing_heap.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console PLATFORM posix_errors)
batchkit_test(column_tools_test SOURCES column_tools_test.cpp
  LIBS batchkit_console PROGRAMS colcopy colmerge colmerge2)
