# Files of 2 GiB and more, 64-bit inode numbers and times past 2038 on 32-bit systems.
# There glibc's off_t, ino_t and time_t are 32 bits wide unless asked otherwise, and
# stat, readdir and the clock calls then fail with EOVERFLOW on such a file or date:
# -D_FILE_OFFSET_BITS=64 makes off_t and ino_t 64 bits wide, and -D_TIME_BITS=64
# (glibc 2.34 and later; it needs the first) time_t. On 64-bit systems both are so
# already, and musl's are always 64 bits wide; Windows keeps its own calls. Everything
# is compiled alike, the tests and GoogleTest as the programs, so that a structure
# passed between them has one layout.
if(WIN32)
  return()
endif()
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_QUIET ON)
set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64)
check_cxx_source_compiles([=[
#include <sys/types.h>
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8);
int main() { return 0; }
]=] BATCHKIT_HAS_LARGE_FILES)
set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
check_cxx_source_compiles([=[
#include <ctime>
static_assert(sizeof(time_t) == 8);
int main() { return 0; }
]=] BATCHKIT_HAS_WIDE_TIME)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_QUIET)

if(BATCHKIT_HAS_LARGE_FILES)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
  if(BATCHKIT_HAS_WIDE_TIME)
    add_compile_definitions(_TIME_BITS=64)
  endif()
endif()
if(NOT BATCHKIT_HAS_LARGE_FILES OR NOT BATCHKIT_HAS_WIDE_TIME)
  message(STATUS "The C library has no 64-bit off_t and time_t on request: stat and the clock may "
    "fail with EOVERFLOW beyond 2 GiB or 2038")
endif()
