// Whether two buffers hold the same bytes, for colmerge2, which compares up to 64 KiB
// of file 2 for every row of file 1: the C library's memcmp may go a byte at a time,
// as musl's does. Vector steps where the processor has them (paths.h).
#pragma once

#include <cstddef>

// Both buffers start on a 64-byte boundary.
bool same_bytes(const char* one, const char* two, size_t size);
