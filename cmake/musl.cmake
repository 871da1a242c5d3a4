# The C library of the programs: musl, static, where it serves; else the compiler's
# own (glibc on Debian). A static musl program starts in about half the time of a
# static glibc one: musl probes no processor features at start and maps fewer pages.
#
# musl comes without a C++ standard library, and the programs need almost none of it:
# no exceptions, no iostream, no RTTI. They are compiled against the compiler's
# libstdc++ headers over musl's C headers, and linked with musl's start files and
# libc.a, libgcc for the compiler's helpers, and no C++ runtime at all; the one piece
# of it they read, the new-handler registry, is platform/heap.cpp's own. The tests
# stay with glibc, as GoogleTest is built for it: the programs are built from objects
# of their own (cmake/batchkit.cmake).
#
#   -DBATCHKIT_LIBC=musl     musl, or a configure error saying what is missing
#   -DBATCHKIT_LIBC=glibc    the compiler's own C library
#   (empty, the default)     musl where it serves, else glibc
#
# The sanitizers and the coverage runtime exist only for glibc, and musl is linked
# statically only, so those builds and BATCHKIT_STATIC=OFF keep glibc.
set(BATCHKIT_LIBC "" CACHE STRING "C library of the programs: musl or glibc; empty: musl where it serves")
set_property(CACHE BATCHKIT_LIBC PROPERTY STRINGS "" musl glibc)
if(NOT BATCHKIT_LIBC MATCHES "^(|musl|glibc)$")
  message(FATAL_ERROR "BATCHKIT_LIBC is '${BATCHKIT_LIBC}': musl, glibc or empty")
endif()

# batchkit_musl_unusable(VAR): VAR becomes the reason musl cannot serve, or empty. On
# the way it finds musl's headers and files and the compiler's C++ headers.
function(batchkit_musl_unusable var)
  set(reason "")
  string(REPLACE "-gnu" "-musl" triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT triplet MATCHES "-musl")
    set(reason "not a Linux system with a multiarch triplet")
  elseif(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    set(reason "the compiler is neither g++ nor clang++")
  elseif(NOT BATCHKIT_STATIC_PROGRAMS)
    set(reason "musl is linked statically only (BATCHKIT_STATIC=OFF, or the sanitizers)")
  elseif(BATCHKIT_COVERAGE OR BATCHKIT_FUZZ)
    set(reason "the coverage and fuzzing runtimes need glibc")
  endif()
  set(lib /usr/lib/${triplet})
  set(include /usr/include/${triplet})
  if(NOT reason)
    foreach(file ${include}/stdio.h ${lib}/libc.a ${lib}/rcrt1.o ${lib}/crti.o ${lib}/crtn.o)
      if(NOT EXISTS ${file})
        set(reason "${file} is missing (Debian: apt-get install musl-dev)")
        break()
      endif()
    endforeach()
  endif()
  # The C++ headers, without the C library's folders they normally come with.
  set(cxx_headers "")
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(dir MATCHES "/c\\+\\+/")
      list(APPEND cxx_headers ${dir})
    endif()
  endforeach()
  if(NOT reason AND NOT cxx_headers)
    set(reason "the compiler's libstdc++ headers are not found")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
    OUTPUT_VARIABLE compiler_headers OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT reason AND NOT IS_DIRECTORY "${compiler_headers}")
    set(reason "the compiler's own headers are not found")
  endif()
  set(${var} "${reason}" PARENT_SCOPE)
  set(BATCHKIT_MUSL_LIB ${lib} PARENT_SCOPE)
  set(BATCHKIT_MUSL_INCLUDE ${include} PARENT_SCOPE)
  set(BATCHKIT_MUSL_CXX_HEADERS ${cxx_headers} PARENT_SCOPE)
  set(BATCHKIT_MUSL_COMPILER_HEADERS ${compiler_headers} PARENT_SCOPE)
endfunction()

# batchkit_musl_flags(): the usage requirements of a program built against musl, in
# the interface target batchkit_musl.
function(batchkit_musl_flags)
  add_library(batchkit_musl INTERFACE)
  set(headers)
  foreach(dir ${BATCHKIT_MUSL_CXX_HEADERS} ${BATCHKIT_MUSL_INCLUDE} ${BATCHKIT_MUSL_COMPILER_HEADERS})
    list(APPEND headers "SHELL:-isystem ${dir}")
  endforeach()
  # libstdc++'s headers for glibc ask the glibc version with __GLIBC_PREREQ: none.
  target_compile_options(batchkit_musl INTERFACE -nostdinc ${headers} "-D__GLIBC_PREREQ(major,minor)=0"
    -fno-exceptions -fno-rtti)
  target_compile_definitions(batchkit_musl INTERFACE BATCHKIT_NO_CXX_RUNTIME=1)
  # -B makes the compiler take its start files from musl's folder first: rcrt1.o for
  # a static-PIE, crti.o and crtn.o; crtbeginS.o and crtendS.o stay the compiler's.
  target_link_options(batchkit_musl INTERFACE -nodefaultlibs -B${BATCHKIT_MUSL_LIB}/)
  target_link_libraries(batchkit_musl INTERFACE "$<LINK_GROUP:RESCAN,${BATCHKIT_MUSL_LIB}/libc.a,gcc>")
endfunction()

batchkit_musl_unusable(musl_reason)
if(BATCHKIT_LIBC STREQUAL "musl" AND musl_reason)
  message(FATAL_ERROR "BATCHKIT_LIBC=musl, but ${musl_reason}")
endif()
set(BATCHKIT_PROGRAMS_MUSL FALSE)
if(NOT BATCHKIT_LIBC STREQUAL "glibc" AND NOT musl_reason)
  set(BATCHKIT_PROGRAMS_MUSL TRUE)
  batchkit_musl_flags()
  message(STATUS "Programs: static against musl")
elseif(NOT BATCHKIT_LIBC)
  message(STATUS "Programs: the compiler's C library (musl does not serve: ${musl_reason})")
endif()
