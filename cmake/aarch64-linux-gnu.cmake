# Cross-building for 64-bit Arm (Debian arm64) with Debian's cross compiler
# (package g++-aarch64-linux-gnu); the tests run under qemu-aarch64 (package qemu-user):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(BATCHKIT_CROSS_TRIPLET aarch64-linux-gnu)
set(BATCHKIT_CROSS_PROCESSOR aarch64)
set(BATCHKIT_CROSS_QEMU qemu-aarch64)
set(BATCHKIT_DEBIAN_ARCH arm64)
set(BATCHKIT_RPM_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
