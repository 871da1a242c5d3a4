# Windows only: what Windows reads of each built program, its version resource and its
# manifest (cmake/windows_resources.cmake), read back through version.dll. The cases
# are every program that batchkit_program() defines, each with its description.
if(WIN32)
  get_property(programs GLOBAL PROPERTY BATCHKIT_PROGRAMS)
  set(cases "")
  foreach(program IN LISTS programs)
    get_property(description GLOBAL PROPERTY BATCHKIT_DESCRIPTION_${program})
    string(REPLACE "\\" "\\\\" description "${description}")
    string(REPLACE "\"" "\\\"" description "${description}")
    string(APPEND cases "{\"${program}\", \"${description}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/resources/program_descriptions.inc CONTENT "${cases}")
  batchkit_test(program_resources_test SOURCES program_resources_test.cpp PLATFORM none PROGRAMS ${programs})
  target_include_directories(program_resources_test PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/resources)
  string(REPLACE "\"" "\\\"" copyright "${BATCHKIT_COPYRIGHT}")
  target_compile_definitions(program_resources_test PRIVATE BATCHKIT_VERSION="${PROJECT_VERSION}"
    BATCHKIT_COPYRIGHT="${copyright}")
  target_link_libraries(program_resources_test PRIVATE version)  # GetFileVersionInfoW
endif()
