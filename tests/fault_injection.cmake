# Faults end to end: the real programs under lowered limits, with pipes as input and
# with interrupted output, and copies of the table tools whose platform fails one call
# that the environment chooses (tests/fakes/chosen_faults.cpp).
# The real file platform once more, its calls renamed so that the fake can wrap them.
get_target_property(real_file_sources batchkit_platform_file SOURCES)
add_library(fault_injection_real_file OBJECT ${real_file_sources})
target_include_directories(fault_injection_real_file PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(fault_injection_real_file PRIVATE
  plat_open=real_plat_open plat_read=real_plat_read plat_write=real_plat_write
  plat_close=real_plat_close plat_length=real_plat_length)

set(faulty_programs)
foreach(program cellpick colcopy colmerge colmerge2)
  add_executable(${program}_faulty ${PROJECT_SOURCE_DIR}/programs/${program}.cpp fakes/chosen_faults.cpp
    $<TARGET_OBJECTS:fault_injection_real_file>)
  target_link_libraries(${program}_faulty PRIVATE batchkit_table batchkit_console)
  batchkit_platform_objects(${program}_faulty out args)
  list(APPEND faulty_programs ${program}_faulty)
endforeach()

batchkit_test(fault_injection_test
  SOURCES fault_injection_test.cpp
  PLATFORM none
  PROGRAMS cellpick colcopy colmerge colmerge2 ZEPT ${faulty_programs})
target_compile_definitions(fault_injection_test PRIVATE FAULTY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  BATCHKIT_PROGRAMS_STATIC=$<BOOL:${BATCHKIT_STATIC_PROGRAMS}> BATCHKIT_PROGRAMS_MUSL=$<BOOL:${BATCHKIT_PROGRAMS_MUSL}>)
