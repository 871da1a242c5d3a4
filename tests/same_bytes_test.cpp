// The compare that colmerge2 makes of file 2's bytes against those of the row before,
// against memcmp as the oracle: its steps of 128 (AVX2), 64 and 16 bytes (SSE2) end
// at every kind of place, so every size up to a few steps and the sizes of the largest
// files, with one byte that differs at each place or at places spread over them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "table/parse/same_bytes.h"

namespace {
// Two buffers on 64-byte boundaries, as colmerge2's copies are.
struct Buffers {
    char* one;
    char* two;
    std::vector<char> space;
    explicit Buffers(size_t size) : space(2 * size + 192)
    {
        uintptr_t start = (reinterpret_cast<uintptr_t>(space.data()) + 63) & ~uintptr_t{63};
        one = reinterpret_cast<char*>(start);
        two = one + ((size + 63) & ~size_t{63}) + 64;
    }
};
}  // namespace

static void expect_as_memcmp(const Buffers& b, size_t size)
{
    EXPECT_EQ(same_bytes(b.one, b.two, size), std::memcmp(b.one, b.two, size) == 0) << size << " bytes";
}

TEST(SameBytes, AsMemcmpTellsForEverySizeAndPlace)
{
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 400; size++)
        sizes.push_back(size);
    for (size_t size : {1000, 4095, 4096, 4097, 65516, 65536})
        sizes.push_back(size);
    for (size_t size : sizes) {
        Buffers b(size);
        for (size_t k = 0; k < size; k++)
            b.one[k] = b.two[k] = static_cast<char>('a' + k % 23);
        expect_as_memcmp(b, size);
        size_t step = size <= 400 ? 1 : size / 97;
        for (size_t at = 0; at < size; at += step) {
            b.two[at] = static_cast<char>(b.two[at] ^ 0x80);
            expect_as_memcmp(b, size);
            b.two[at] = b.one[at];
        }
        if (size > 0) {  // the last byte, which the steps reach last
            b.two[size - 1] = static_cast<char>(b.two[size - 1] ^ 1);
            expect_as_memcmp(b, size);
        }
    }
}
