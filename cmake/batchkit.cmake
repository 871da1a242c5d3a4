# Helpers shared by the module and program folders.

# batchkit_module(NAME SOURCES... [DEPENDS libs...])
# A module is a static library whose folder is on the include path of its users,
# so that users write #include "console/console.h".
function(batchkit_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(M_DEPENDS)
    target_link_libraries(${name} PUBLIC ${M_DEPENDS})
  endif()
endfunction()

# batchkit_program(NAME LIBS...)
# A program is programs/NAME.cpp linked with its modules and the real platform.
function(batchkit_program name)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/programs/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} batchkit_platform)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BATCHKIT_BIN_DIR})
  batchkit_link_program(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY BATCHKIT_PROGRAMS ${name})
endfunction()

# batchkit_platform_objects(TARGET part...): links the real platform concerns named
# (out, file, heap, clock, clock_raw, args) into TARGET, leaving the others to a substitute.
function(batchkit_platform_objects target)
  foreach(part ${ARGN})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:batchkit_platform_${part}>)
  endforeach()
  if(WIN32 AND "args" IN_LIST ARGN)
    target_link_libraries(${target} PRIVATE shell32)  # CommandLineToArgvW
  endif()
endfunction()
