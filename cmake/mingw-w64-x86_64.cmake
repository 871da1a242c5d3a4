# Cross-building the 64-bit Windows programs with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64-posix); the tests run under 64-bit wine (wine64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(BATCHKIT_MINGW_TRIPLET x86_64-w64-mingw32)
set(BATCHKIT_MINGW_PROCESSOR x86_64)
set(BATCHKIT_WINDOWS_ARCH x86_64)
set(BATCHKIT_MINGW_WINE wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
