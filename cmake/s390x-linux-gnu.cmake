# Cross-building for IBM Z, big-endian (Debian s390x) with Debian's cross compiler
# (package g++-s390x-linux-gnu); the tests run under qemu-s390x (package qemu-user):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(BATCHKIT_CROSS_TRIPLET s390x-linux-gnu)
set(BATCHKIT_CROSS_PROCESSOR s390x)
set(BATCHKIT_CROSS_QEMU qemu-s390x)
set(BATCHKIT_DEBIAN_ARCH s390x)
set(BATCHKIT_RPM_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
