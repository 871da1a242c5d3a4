# colmerge and colmerge2 against a plain reading of their rules, file 2 walked from its
# start for every row, on random tables; colmerge2 also with the output as file 2, and
# as a copy whose file platform serves other bytes for file 2 from a chosen open on.
# It reuses the renamed real file platform of fault_injection.cmake, included before.
if(NOT TARGET fault_injection_real_file)
  return()
endif()

add_executable(colmerge2_rewriting ${PROJECT_SOURCE_DIR}/programs/colmerge2.cpp fakes/rewriting_file.cpp
  $<TARGET_OBJECTS:fault_injection_real_file>)
target_link_libraries(colmerge2_rewriting PRIVATE batchkit_table batchkit_console)
batchkit_platform_objects(colmerge2_rewriting out heap)

batchkit_test(merge_oracle_test
  SOURCES merge_oracle_test.cpp
  LIBS batchkit_table batchkit_console
  PROGRAMS colmerge colmerge2 colmerge2_rewriting)
target_compile_definitions(merge_oracle_test PRIVATE REWRITING_DIR="${CMAKE_CURRENT_BINARY_DIR}")
