# Cross-building the 32-bit Windows programs, for 32-bit Windows 7 SP1 and later, with
# MinGW-w64 (Debian package g++-mingw-w64-i686-posix); the tests run under 32-bit wine
# (Debian's wine32, of the i386 architecture), best in a prefix made with WINEARCH=win32:
#   cmake -S . -B build-windows-x86 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# The code is for the i686 and no later processor: no SSE2, which 32-bit Windows 7 does
# not ask of one, so the table parser takes its plain path.
set(BATCHKIT_MINGW_TRIPLET i686-w64-mingw32)
set(BATCHKIT_MINGW_PROCESSOR i686)
set(BATCHKIT_WINDOWS_ARCH x86)
set(BATCHKIT_MINGW_WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
