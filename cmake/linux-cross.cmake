# Shared by the toolchain files cmake/TRIPLET.cmake: cross-building for another Linux
# architecture with Debian's cross compiler g++-TRIPLET, the tests run by qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The including file sets BATCHKIT_CROSS_TRIPLET, BATCHKIT_CROSS_PROCESSOR (CMake's
# name of the processor), BATCHKIT_CROSS_QEMU (the qemu-user program), and
# BATCHKIT_DEBIAN_ARCH and BATCHKIT_RPM_ARCH (Debian's and rpm's names of the
# architecture, for the packages).
#
# The target's C library, its start files and shared libraries are in /usr/TRIPLET.
# qemu runs a test program with that folder as its root for the dynamic loader and
# libraries (-L, here QEMU_LD_PREFIX, which the programs a test starts inherit).
# Without binfmt_misc the host cannot start a program of the target, so a test starts
# the programs through the same qemu: BATCHKIT_QEMU names it
# (tests/support/run_program.cpp), and tells a test that it runs under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${BATCHKIT_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${BATCHKIT_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BATCHKIT_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${BATCHKIT_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BATCHKIT_QEMU_PROGRAM ${BATCHKIT_CROSS_QEMU})
if(BATCHKIT_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env QEMU_LD_PREFIX=/usr/${BATCHKIT_CROSS_TRIPLET}
    BATCHKIT_QEMU=${BATCHKIT_QEMU_PROGRAM} ${BATCHKIT_QEMU_PROGRAM})
endif()
