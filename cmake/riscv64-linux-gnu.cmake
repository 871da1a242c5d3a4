# Cross-building for 64-bit RISC-V (Debian riscv64) with Debian's cross compiler
# (package g++-riscv64-linux-gnu); the tests run under qemu-riscv64 (package qemu-user):
#   cmake -S . -B build-riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/riscv64-linux-gnu.cmake
set(BATCHKIT_CROSS_TRIPLET riscv64-linux-gnu)
set(BATCHKIT_CROSS_PROCESSOR riscv64)
set(BATCHKIT_CROSS_QEMU qemu-riscv64)
set(BATCHKIT_DEBIAN_ARCH riscv64)
set(BATCHKIT_RPM_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
