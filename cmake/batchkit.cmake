# Helpers shared by the module and program folders.

# The programs are built from objects of their own wherever they are built otherwise
# than the tests: against musl (cmake/musl.cmake) or with link-time optimisation
# (cmake/lto.cmake). The tests link the modules as compiled for the compiler's own C
# library, as GoogleTest is. BATCHKIT_FOR_PROGRAMS is the suffix of the programs'
# targets: "_for_programs", or empty where the tests' objects serve the programs too.
set(BATCHKIT_FOR_PROGRAMS "")
if(BATCHKIT_PROGRAMS_MUSL OR BATCHKIT_PROGRAMS_LTO)
  set(BATCHKIT_FOR_PROGRAMS _for_programs)
endif()

# batchkit_for_programs(TARGET): compiles and links TARGET as the programs are.
function(batchkit_for_programs target)
  if(BATCHKIT_PROGRAMS_MUSL)
    target_link_libraries(${target} PRIVATE batchkit_musl)
  endif()
  if(BATCHKIT_PROGRAMS_LTO)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
endfunction()

# batchkit_twin_for_programs(TARGET): where the programs are built otherwise than the
# tests, makes TARGET_for_programs, a library of the same kind from the same sources
# and include folders, built their way and linking the twins of what TARGET links.
# TARGET itself is then built only for what links it: the tests, benchmarks, fuzzers.
function(batchkit_twin_for_programs target)
  if(NOT BATCHKIT_FOR_PROGRAMS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  set(twin ${target}${BATCHKIT_FOR_PROGRAMS})
  get_target_property(type ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(depends ${target} INTERFACE_LINK_LIBRARIES)
  string(REPLACE "_LIBRARY" "" type ${type})
  add_library(${twin} ${type} ${sources})
  target_include_directories(${twin} PUBLIC ${includes})
  if(depends)
    list(TRANSFORM depends APPEND ${BATCHKIT_FOR_PROGRAMS})
    target_link_libraries(${twin} PUBLIC ${depends})
  endif()
  batchkit_for_programs(${twin})
endfunction()

# batchkit_module(NAME SOURCES... [DEPENDS libs...])
# A module is a static library whose folder is on the include path of its users,
# so that users write #include "console/console.h". Its twin NAME_for_programs
# serves the programs where they are built otherwise than the tests.
function(batchkit_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(M_DEPENDS)
    target_link_libraries(${name} PUBLIC ${M_DEPENDS})
  endif()
  batchkit_twin_for_programs(${name})
endfunction()

# batchkit_program(NAME DESCRIPTION TEXT LIBS...)
# A program is programs/NAME.cpp linked with its modules and the real platform.
# DESCRIPTION says in one line what a user does with it; it is kept, as the program
# list is, in global properties (BATCHKIT_PROGRAMS, BATCHKIT_DESCRIPTION_NAME). On
# Windows it is the FileDescription of the program's version resource
# (cmake/windows_resources.cmake).
function(batchkit_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" DESCRIPTION "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "batchkit_program(${name}): DESCRIPTION, the program's one line for its users, is missing")
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/programs/${name}.cpp)
  set(libs ${arg_UNPARSED_ARGUMENTS} batchkit_platform)
  list(TRANSFORM libs APPEND "${BATCHKIT_FOR_PROGRAMS}")
  target_link_libraries(${name} PRIVATE ${libs})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BATCHKIT_BIN_DIR})
  batchkit_for_programs(${name})
  batchkit_link_program(${name})
  if(WIN32)
    batchkit_windows_resources(${name} "${arg_DESCRIPTION}")
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY BATCHKIT_PROGRAMS ${name})
  set_property(GLOBAL PROPERTY BATCHKIT_DESCRIPTION_${name} "${arg_DESCRIPTION}")
endfunction()

# batchkit_platform_objects(TARGET part...): links the real platform concerns named
# (out, file, heap, clock, clock_raw, args) into TARGET, leaving the others to a substitute.
# On Windows the arguments, the file handles and standard output (which looks up an
# output's name) share the typed names (names) and the console writer (console), which
# tells the names the code page of the console; both come with any of them.
function(batchkit_platform_objects target)
  set(parts ${ARGN})
  if(WIN32 AND ("args" IN_LIST parts OR "file" IN_LIST parts OR "out" IN_LIST parts OR "names" IN_LIST parts))
    foreach(shared names console)
      if(NOT shared IN_LIST parts)
        list(APPEND parts ${shared})
      endif()
    endforeach()
  endif()
  foreach(part ${parts})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:batchkit_platform_${part}>)
  endforeach()
  if(WIN32 AND "names" IN_LIST parts)
    target_link_libraries(${target} PRIVATE shell32)  # CommandLineToArgvW
  endif()
endfunction()
