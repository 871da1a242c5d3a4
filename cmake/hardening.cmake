# Hardening, in one place: what every object is compiled with, and how a program is
# linked. Later build options (link-time optimisation, another C library) add their
# flags to these; they do not replace them.
#
# Compiled: -fstack-protector-strong (a canary in every function with a buffer),
# -fcf-protection (x86 branch and return tracking, where the target has it; the linker
# marks a program for it only if every object linked in is marked, which the C
# library's start files of Debian 12 are not) and, in the optimised configurations,
# -D_FORTIFY_SOURCE=2 (bounds-checked C library calls; glibc needs optimisation for
# it, and the sanitizers check every access themselves).
# On ELF systems everything is position-independent and the programs are linked with
# full RELRO: relocations read-only, every symbol bound at start.
#
# A static program is static-PIE: its load address is random like any PIE's, yet it
# still needs no dynamic loader, which is what makes static programs start fast. That
# takes the C library's start file for it, rcrt1.o, which Debian 12's glibc lacks on
# some architectures (s390x, armhf, riscv64): there the static programs are linked
# plain static, at a fixed address (configure checks, and says which).
include(CheckCXXCompilerFlag)

foreach(flag -fstack-protector-strong -fcf-protection)
  string(MAKE_C_IDENTIFIER "BATCHKIT_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()
# Linked with the flag too, the compiler driver adds the canary's runtime where the C
# library lacks it, as MinGW-w64's does (libssp, which also holds the checked calls of
# _FORTIFY_SOURCE there).
if(BATCHKIT_HAS_fstack_protector_strong)
  add_link_options(-fstack-protector-strong)
endif()
if(NOT BATCHKIT_SANITIZE)
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

set(BATCHKIT_ELF FALSE)
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(BATCHKIT_ELF TRUE)
  add_compile_options(-fPIE)
endif()

# The sanitizers need their dynamic runtime.
set(BATCHKIT_STATIC_PROGRAMS FALSE)
if(BATCHKIT_STATIC AND NOT BATCHKIT_SANITIZE)
  set(BATCHKIT_STATIC_PROGRAMS TRUE)
endif()

# BATCHKIT_STATIC_PIE: the compiler's C library links a static-PIE program. (musl's
# programs are always static-PIE: cmake/musl.cmake demands musl's rcrt1.o.)
set(BATCHKIT_STATIC_PIE FALSE)
if(BATCHKIT_ELF AND BATCHKIT_STATIC_PROGRAMS)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("int main() { return 0; }" BATCHKIT_LINKS_STATIC_PIE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
  set(BATCHKIT_STATIC_PIE ${BATCHKIT_LINKS_STATIC_PIE})
  if(BATCHKIT_STATIC_PIE)
    message(STATUS "Static programs of the compiler's C library: static-PIE")
  else()
    message(STATUS "Static programs of the compiler's C library: plain static, at a fixed address "
      "(it has no static-PIE start file, rcrt1.o)")
  endif()
endif()

# batchkit_link_program(NAME): links program NAME, statically if BATCHKIT_STATIC_PROGRAMS,
# and on ELF as a PIE with full RELRO: a static one as static-PIE where its C library
# allows, else plain static.
function(batchkit_link_program name)
  if(BATCHKIT_ELF)
    if(BATCHKIT_STATIC_PROGRAMS AND (BATCHKIT_STATIC_PIE OR BATCHKIT_PROGRAMS_MUSL))
      target_link_options(${name} PRIVATE -static-pie)
    elseif(BATCHKIT_STATIC_PROGRAMS)
      target_link_options(${name} PRIVATE -static)
    else()
      target_link_options(${name} PRIVATE -pie)
    endif()
    target_link_options(${name} PRIVATE -Wl,-z,relro,-z,now)
  elseif(BATCHKIT_STATIC_PROGRAMS)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
