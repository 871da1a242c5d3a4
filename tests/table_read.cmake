# The reading side of the table library: file access, allocation, loader, cursor and
# cellpick. Faults that real files cannot produce come from substituted platforms.
batchkit_test(file_access_test SOURCES file_access_test.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console PLATFORM file heap)
batchkit_test(file_faults_test SOURCES file_faults_test.cpp fakes/failing_file.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console PLATFORM heap posix_errors)
batchkit_test(alloc_test SOURCES alloc_test.cpp fakes/failing_heap.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console PLATFORM file)
batchkit_test(loader_test
  SOURCES loader_test.cpp fakes/failing_file.cpp fakes/failing_heap.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console PLATFORM posix_errors)
batchkit_test(cursor_test SOURCES cursor_test.cpp fakes/failing_heap.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console PLATFORM file)
# Its case of a length beyond 32 bits makes a sparse file of 4 GiB and 11 bytes.
batchkit_test(cellpick_test SOURCES cellpick_test.cpp LIBS batchkit_console PROGRAMS cellpick
  FILE_SIZE_LIMIT 4295032832)
