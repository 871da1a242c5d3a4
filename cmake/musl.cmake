# The C library of the programs: musl, static, where it serves; else the compiler's
# own (glibc on Debian). A static musl program starts in about half the time of a
# static glibc one: musl probes no processor features at start and maps fewer pages.
#
# musl comes without a C++ standard library, and the programs need none of its
# compiled part: they keep to the C++ subset of HACKING.md. They are compiled against
# the compiler's libstdc++ headers over musl's C headers, without exceptions, RTTI or
# the guard calls of thread-safe local statics (the programs have one thread), and
# linked with musl's start files and libc.a, libgcc for the compiler's helpers, and no
# C++ runtime at all, so that a program stepping outside the subset does not build.
# The tests stay with glibc, as GoogleTest is built for it: the programs are built
# from objects of their own (cmake/batchkit.cmake).
#
#   -DBATCHKIT_LIBC=musl     musl, or a configure error saying what is missing
#   -DBATCHKIT_LIBC=glibc    the compiler's own C library
#   (empty, the default)     musl where it serves, else glibc
#
# musl is linked statically only, and the sanitizer, coverage and fuzzing runtimes
# exist for glibc only, so BATCHKIT_STATIC=OFF and those builds keep glibc.
set(BATCHKIT_LIBC "" CACHE STRING "C library of the programs: musl or glibc; empty: musl where it serves")
set_property(CACHE BATCHKIT_LIBC PROPERTY STRINGS "" musl glibc)
if(NOT BATCHKIT_LIBC MATCHES "^(|musl|glibc)$")
  message(FATAL_ERROR "BATCHKIT_LIBC is '${BATCHKIT_LIBC}': musl, glibc or empty")
endif()

# batchkit_musl_find(): finds musl and the compiler's headers. Sets BATCHKIT_MUSL_LIB,
# BATCHKIT_MUSL_HEADERS (every header folder, in the order searched), and
# BATCHKIT_MUSL_MISSING, the reason musl cannot serve, or empty.
function(batchkit_musl_find)
  set(missing "")
  string(REPLACE "-gnu" "-musl" triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(lib /usr/lib/${triplet})
  set(include /usr/include/${triplet})
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT triplet MATCHES "-musl")
    set(missing "not a Linux system with a multiarch triplet")
  elseif(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    set(missing "the compiler is neither g++ nor clang++")
  elseif(NOT BATCHKIT_STATIC_PROGRAMS)
    set(missing "musl is linked statically only (BATCHKIT_STATIC=OFF, or the sanitizers)")
  elseif(BATCHKIT_COVERAGE OR BATCHKIT_FUZZ)
    set(missing "the coverage and fuzzing runtimes need glibc")
  endif()
  # A cross build needs musl of the target: Debian has no cross musl, only the target's
  # own musl-dev on a system that has added that architecture (dpkg --add-architecture).
  set(BATCHKIT_MUSL_ARCH "")
  if(CMAKE_CROSSCOMPILING AND BATCHKIT_DEBIAN_ARCH)
    set(BATCHKIT_MUSL_ARCH ":${BATCHKIT_DEBIAN_ARCH} after dpkg --add-architecture ${BATCHKIT_DEBIAN_ARCH}")
  endif()
  if(NOT missing)
    foreach(file ${include}/stdio.h ${lib}/libc.a ${lib}/rcrt1.o ${lib}/crti.o ${lib}/crtn.o)
      if(NOT EXISTS ${file})
        set(missing "${file} is missing (Debian: apt-get install musl-dev${BATCHKIT_MUSL_ARCH})")
        break()
      endif()
    endforeach()
  endif()
  # libstdc++'s headers without the C library's folders they normally come with, then
  # musl's, then the compiler's own (stddef.h, the vector intrinsics).
  set(cxx_headers "")
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(dir MATCHES "/c\\+\\+/")
      list(APPEND cxx_headers ${dir})
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
    OUTPUT_VARIABLE compiler_headers OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT missing AND NOT cxx_headers)
    set(missing "the compiler's libstdc++ headers are not found")
  elseif(NOT missing AND NOT IS_DIRECTORY "${compiler_headers}")
    set(missing "the compiler's own headers are not found")
  endif()
  set(BATCHKIT_MUSL_LIB ${lib} PARENT_SCOPE)
  set(BATCHKIT_MUSL_HEADERS ${cxx_headers} ${include} ${compiler_headers} PARENT_SCOPE)
  set(BATCHKIT_MUSL_MISSING "${missing}" PARENT_SCOPE)
endfunction()

batchkit_musl_find()
# libstdc++'s headers for glibc ask the glibc version with __GLIBC_PREREQ: none.
set(BATCHKIT_MUSL_COMPILE -nostdinc "-D__GLIBC_PREREQ(major,minor)=0"
  -fno-exceptions -fno-rtti -fno-threadsafe-statics)
# -B makes the compiler take its start files from musl's folder first: rcrt1.o for a
# static-PIE, crti.o and crtn.o; crtbeginS.o and crtendS.o stay the compiler's.
set(BATCHKIT_MUSL_LINK -nodefaultlibs -B${BATCHKIT_MUSL_LIB}/)
set(BATCHKIT_MUSL_LIBS ${BATCHKIT_MUSL_LIB}/libc.a gcc)

# batchkit_musl_trial(): BATCHKIT_MUSL_MISSING becomes the reason why a small program of
# the headers and calls the programs use does not build with those flags and run.
function(batchkit_musl_trial)
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/musl-trial)
  file(WRITE ${dir}/trial.cpp [=[
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>
int main()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    signal(SIGXFSZ, SIG_IGN);
    std::free(std::malloc(65527));
    return std::getenv("PATH") != nullptr && std::strlen("a") == 1 ? 0 : 1;
}
]=])
  set(headers)
  foreach(header_dir ${BATCHKIT_MUSL_HEADERS})
    list(APPEND headers -isystem ${header_dir})
  endforeach()
  list(TRANSFORM BATCHKIT_MUSL_LIBS PREPEND -l REGEX "^[^/]" OUTPUT_VARIABLE libs)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fPIE ${BATCHKIT_MUSL_COMPILE} ${headers} trial.cpp -o trial
      -static-pie ${BATCHKIT_MUSL_LINK} -Wl,--start-group ${libs} -Wl,--end-group
    WORKING_DIRECTORY ${dir} RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT built EQUAL 0)
    string(REGEX MATCH "[^\n]*error[^\n]*" first_error "${output}")
    set(BATCHKIT_MUSL_MISSING "a trial program does not build: ${first_error}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${dir}/trial RESULT_VARIABLE ran)
  if(NOT ran EQUAL 0)
    set(BATCHKIT_MUSL_MISSING "a trial program does not run (${ran})" PARENT_SCOPE)
  endif()
endfunction()

if(NOT BATCHKIT_MUSL_MISSING AND NOT BATCHKIT_LIBC STREQUAL "glibc")
  batchkit_musl_trial()
endif()
if(BATCHKIT_LIBC STREQUAL "musl" AND BATCHKIT_MUSL_MISSING)
  message(FATAL_ERROR "BATCHKIT_LIBC=musl, but ${BATCHKIT_MUSL_MISSING}")
endif()

# batchkit_musl: what a target built against musl is compiled and linked with.
set(BATCHKIT_PROGRAMS_MUSL FALSE)
if(NOT BATCHKIT_LIBC STREQUAL "glibc" AND NOT BATCHKIT_MUSL_MISSING)
  set(BATCHKIT_PROGRAMS_MUSL TRUE)
  add_library(batchkit_musl INTERFACE)
  list(TRANSFORM BATCHKIT_MUSL_HEADERS PREPEND "SHELL:-isystem " OUTPUT_VARIABLE headers)
  target_compile_options(batchkit_musl INTERFACE ${BATCHKIT_MUSL_COMPILE} ${headers})
  target_compile_definitions(batchkit_musl INTERFACE BATCHKIT_MUSL=1 BATCHKIT_NO_CXX_RUNTIME=1)
  target_link_options(batchkit_musl INTERFACE ${BATCHKIT_MUSL_LINK})
  string(REPLACE ";" "," libs "${BATCHKIT_MUSL_LIBS}")
  target_link_libraries(batchkit_musl INTERFACE "$<LINK_GROUP:RESCAN,${libs}>")
  message(STATUS "Programs: static against musl")
elseif(NOT BATCHKIT_LIBC)
  message(STATUS "Programs: the compiler's C library (musl does not serve: ${BATCHKIT_MUSL_MISSING})")
endif()
