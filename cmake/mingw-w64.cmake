# Shared by the toolchain files cmake/mingw-w64-ARCH.cmake: cross-building the Windows
# programs with Debian's MinGW-w64 on Linux, the tests run by wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The including file sets BATCHKIT_MINGW_TRIPLET, BATCHKIT_MINGW_PROCESSOR (CMake's name
# of the processor), BATCHKIT_WINDOWS_ARCH (the packages' name of the architecture) and
# BATCHKIT_MINGW_WINE (the wine programs that run the target's programs, the first
# found).
#
# The posix thread model is needed: the win32 one lacks the std::mutex that GoogleTest
# uses. The programs and tests are linked fully static, so that a .exe needs nothing
# beside the system's own DLLs; ctest runs them through wine. windres, of the same
# MinGW-w64, compiles the programs' version resources and manifests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${BATCHKIT_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${BATCHKIT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BATCHKIT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BATCHKIT_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BATCHKIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(BATCHKIT_WINE NAMES ${BATCHKIT_MINGW_WINE})
if(BATCHKIT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BATCHKIT_WINE})
endif()
