# File 2 carried from row to row: the cursor's saved place and table_reopen, then
# colmerge and colmerge2 end to end against a plain reading of their rules, file 2
# walked from its start for every row. colmerge2 is also run as a copy whose file
# platform opens another file in place of file 2 from a chosen open on. That copy
# reuses the renamed real file platform of fault_injection.cmake.
add_executable(colmerge2_rewriting ${PROJECT_SOURCE_DIR}/programs/colmerge2.cpp fakes/rewriting_file.cpp
  $<TARGET_OBJECTS:fault_injection_real_file>)
target_link_libraries(colmerge2_rewriting PRIVATE batchkit_table batchkit_console)
batchkit_platform_objects(colmerge2_rewriting out heap args)

batchkit_test(merge_carry_test
  SOURCES merge_carry_test.cpp fakes/failing_heap.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console
  PLATFORM file
  PROGRAMS colmerge colmerge2 colmerge2_rewriting)
target_compile_definitions(merge_carry_test PRIVATE REWRITING_DIR="${CMAKE_CURRENT_BINARY_DIR}")
# The compare of file 2's bytes against those of the row before, against memcmp.
batchkit_test(same_bytes_test SOURCES same_bytes_test.cpp LIBS batchkit_table PLATFORM none)
