# The heap platform as the programs have it: heap_check is built and linked as the
# programs are (against musl, where they are, without a C++ runtime).
add_executable(heap_check heap_check.cpp)
target_link_libraries(heap_check PRIVATE
  batchkit_table${BATCHKIT_FOR_PROGRAMS} batchkit_console${BATCHKIT_FOR_PROGRAMS}
  batchkit_platform${BATCHKIT_FOR_PROGRAMS})
batchkit_for_programs(heap_check)
batchkit_link_program(heap_check)
if(BATCHKIT_PROGRAMS_MUSL)
  add_test(NAME Heap.WithoutACxxRuntimeNoNewHandlerAndTheShortageStepAborts COMMAND heap_check no-handler)
else()
  add_test(NAME Heap.TheNewHandlerInstalledIsCalledByTheShortageStep COMMAND heap_check new-handler)
endif()
add_test(NAME Heap.BlocksHoldTheirBytesWhenFreedAndAskedForAgain COMMAND heap_check blocks)
