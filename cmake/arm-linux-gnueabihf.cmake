# Cross-building for 32-bit Arm, hard float (Debian armhf) with Debian's cross compiler
# (package g++-arm-linux-gnueabihf); the tests run under qemu-arm (package qemu-user):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(BATCHKIT_CROSS_TRIPLET arm-linux-gnueabihf)
set(BATCHKIT_CROSS_PROCESSOR armv7l)
set(BATCHKIT_CROSS_QEMU qemu-arm)
set(BATCHKIT_DEBIAN_ARCH armhf)
set(BATCHKIT_RPM_ARCH armv7hl)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
