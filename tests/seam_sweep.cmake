# The sweeps of every fault a run can meet. The seam sweep runs a copy of each program
# whose platform entries are reached through counting wrappers that fail the call the
# sweep chooses (tests/fakes/seam_faults.h); the system-call sweep runs the real
# programs under strace and fails their system calls.

# Every entry that platform/'s headers declare: the code above the seam (the programs,
# the modules, the shared platform) is compiled again with plat_X read as seam_plat_X,
# which the wrappers define over the real plat_X of the system's side.
file(GLOB seam_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h
  ${PROJECT_SOURCE_DIR}/platform/posix/*.h ${PROJECT_SOURCE_DIR}/platform/windows/*.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${seam_headers})  # a new entry renames anew
set(seam_names)
foreach(header ${seam_headers})
  file(READ ${header} text)
  string(REGEX MATCHALL "plat_[a-z0-9_]+\\(" found "${text}")
  list(APPEND seam_names ${found})
endforeach()
list(TRANSFORM seam_names REPLACE "\\($" "")
list(REMOVE_DUPLICATES seam_names)
list(SORT seam_names)
set(renames "// Made by tests/seam_sweep.cmake from the names platform/'s headers declare.\n#pragma once\n")
foreach(name ${seam_names})
  string(APPEND renames "#define ${name} seam_${name}\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/seam_rename.h CONTENT "${renames}")

# Above the seam: every module and the shared platform, with their own options.
set(seam_above)
foreach(module batchkit_console batchkit_calc batchkit_table batchkit_progress)
  get_target_property(sources ${module} SOURCES)
  get_target_property(dir ${module} SOURCE_DIR)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
    get_source_file_property(options ${source} DIRECTORY ${dir} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
    list(APPEND seam_above ${source})
  endforeach()
endforeach()
add_library(seam_above STATIC ${seam_above} ${PROJECT_SOURCE_DIR}/platform/out.cpp
  ${PROJECT_SOURCE_DIR}/platform/clock.cpp ${PROJECT_SOURCE_DIR}/platform/cp866_utf8.cpp)
target_include_directories(seam_above PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(seam_above PUBLIC -include ${CMAKE_CURRENT_BINARY_DIR}/seam_rename.h)

# Below it: the system's side as the programs have it, and the wrappers.
if(WIN32)
  add_library(seam_system_out OBJECT ${PROJECT_SOURCE_DIR}/platform/windows/out.cpp)
else()
  add_library(seam_system_out OBJECT ${PROJECT_SOURCE_DIR}/platform/posix/out.cpp
    ${PROJECT_SOURCE_DIR}/platform/posix/locale_name.cpp)
endif()
target_include_directories(seam_system_out PRIVATE ${PROJECT_SOURCE_DIR})
add_library(seam_wrappers OBJECT fakes/seam_faults.cpp fakes/seam_file.cpp fakes/seam_heap.cpp
  fakes/seam_out.cpp fakes/seam_clock_raw.cpp fakes/seam_args.cpp)
target_include_directories(seam_wrappers PRIVATE ${PROJECT_SOURCE_DIR})
add_library(seam_stepping_clock OBJECT fakes/stepping_clock.cpp)
target_include_directories(seam_stepping_clock PRIVATE ${PROJECT_SOURCE_DIR})

# NAME_swept for every program; timer and stopwatch on the stepping clock, so that a
# run takes an instant.
get_property(seam_programs GLOBAL PROPERTY BATCHKIT_PROGRAMS)
set(swept_programs)
foreach(program ${seam_programs})
  set(clock batchkit_platform_clock_raw)
  if(program STREQUAL "timer" OR program STREQUAL "stopwatch")
    set(clock seam_stepping_clock)
  endif()
  add_executable(${program}_swept ${PROJECT_SOURCE_DIR}/programs/${program}.cpp
    $<TARGET_OBJECTS:seam_wrappers> $<TARGET_OBJECTS:seam_system_out> $<TARGET_OBJECTS:${clock}>)
  target_link_libraries(${program}_swept PRIVATE seam_above)
  batchkit_platform_objects(${program}_swept file heap args)
  list(APPEND swept_programs ${program}_swept)
endforeach()
list(JOIN seam_programs " " seam_program_list)

set(sweep_support sweep/sweep.cpp)
set(sweep_definitions SWEPT_DIR="${CMAKE_CURRENT_BINARY_DIR}" SWEEP_PROGRAMS="${seam_program_list}"
  SWEEP_FIGURES="${CMAKE_CURRENT_SOURCE_DIR}/sweep/figures.txt" SWEEP_TESTING="${PROJECT_SOURCE_DIR}/TESTING.md"
  SWEEP_HACKING="${PROJECT_SOURCE_DIR}/HACKING.md")
batchkit_test(seam_sweep_test
  SOURCES seam_sweep_test.cpp ${sweep_support}
  PLATFORM none
  PROGRAMS ${swept_programs} ${seam_programs})
target_compile_definitions(seam_sweep_test PRIVATE ${sweep_definitions} SWEEP_COVERAGE=$<BOOL:${BATCHKIT_COVERAGE}>)

if(NOT WIN32)
  batchkit_test(syscall_sweep_test
    SOURCES syscall_sweep_test.cpp ${sweep_support}
    PLATFORM none
    PROGRAMS ${seam_programs})
  target_compile_definitions(syscall_sweep_test PRIVATE ${sweep_definitions}
    BATCHKIT_PROGRAMS_STATIC=$<BOOL:${BATCHKIT_STATIC_PROGRAMS}>
    BATCHKIT_PROGRAMS_LIBC="$<IF:$<BOOL:${BATCHKIT_PROGRAMS_MUSL}>,musl,glibc>"
    SWEEP_COVERAGE=$<BOOL:${BATCHKIT_COVERAGE}> SWEEP_SANITIZE=$<BOOL:${BATCHKIT_SANITIZE}>)
endif()
