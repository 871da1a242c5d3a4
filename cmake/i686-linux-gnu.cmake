# Cross-building for 32-bit x86 (Debian i386) with Debian's cross compiler
# (package g++-i686-linux-gnu); the tests run under qemu-i386 (package qemu-user):
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
set(BATCHKIT_CROSS_TRIPLET i686-linux-gnu)
set(BATCHKIT_CROSS_PROCESSOR i686)
set(BATCHKIT_CROSS_QEMU qemu-i386)
set(BATCHKIT_DEBIAN_ARCH i386)
set(BATCHKIT_RPM_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# Under qemu-i386 (7.2) the child of a dynamically linked program's fork hangs before
# it returns from fork; a static program's does not. The tests fork to start the
# programs, so they are linked statically here.
set(BATCHKIT_TESTS_STATIC ON)
