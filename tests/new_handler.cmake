# The out-of-memory handler as the programs have it: new_handler_check is built and
# linked as the programs are (against musl, where they are, without a C++ runtime).
if(NOT TARGET batchkit_table)
  return()
endif()
add_executable(new_handler_check new_handler_check.cpp)
target_link_libraries(new_handler_check PRIVATE
  batchkit_table${BATCHKIT_FOR_PROGRAMS} batchkit_console${BATCHKIT_FOR_PROGRAMS}
  batchkit_platform${BATCHKIT_FOR_PROGRAMS})
batchkit_for_programs(new_handler_check)
batchkit_link_program(new_handler_check)
add_test(NAME NewHandler.InstalledIsCalledByTheShortageStep COMMAND new_handler_check)
