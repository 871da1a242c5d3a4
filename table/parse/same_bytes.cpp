/*
 * Compares two buffers in steps that shrink as the bytes run out, and stops at the first step that
 * finds a difference. One offset, at, passes from stage to stage: everything before it is known to
 * be equal, so each stage starts where the one before stopped. Without vector code, memcmp does
 * the whole compare.
 */
#include "table/parse/same_bytes.h"

#include <cstdint>
#include <cstring>

#include "table/parse/paths.h"
#if defined(PARSE_HAS_SSE2)
#include <emmintrin.h>
#endif
#if defined(PARSE_HAS_AVX2)
#include <immintrin.h>

#include "table/parse/cpu_x86.h"
#endif

// 64 bytes a step with SSE2, 128 with AVX2. The compares of a step are independent, so
// that the processor runs them side by side.
#if defined(PARSE_HAS_SSE2)
static __m128i equal_16(const char* one, const char* two)
{
    // An aligned load, which faults off a 16-byte boundary: the buffers' 64-byte alignment and
    // offsets in multiples of 16 keep it valid.
    __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(one));
    __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(two));
    return _mm_cmpeq_epi8(a, b);
}
#endif

#if defined(PARSE_HAS_AVX2)
PARSE_AVX2_CODE static __m256i equal_32(const char* one, const char* two)
{
    __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(one));
    __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(two));
    return _mm256_cmpeq_epi8(a, b);
}

// The bytes compared in whole steps of 128, all the same: the count; else size + 1.
PARSE_AVX2_CODE static size_t same_steps_avx2(const char* one, const char* two, size_t size)
{
    size_t at = 0;
    for (; at + 128 <= size; at += 128) {
        const char* a = one + at;
        const char* b = two + at;
        __m256i same = _mm256_and_si256(_mm256_and_si256(equal_32(a, b), equal_32(a + 32, b + 32)),
                                        _mm256_and_si256(equal_32(a + 64, b + 64), equal_32(a + 96, b + 96)));
        if (static_cast<uint32_t>(_mm256_movemask_epi8(same)) != 0xFFFFFFFF)
            return size + 1;
    }
    return at;
}
#endif

bool same_bytes(const char* one, const char* two, size_t size)
{
    size_t at = 0;
#if defined(PARSE_HAS_AVX2)
    if (cpu_runs_avx2()) {
        at = same_steps_avx2(one, two, size);
        // Only a difference gives size + 1; a size under 128 gives 0, and the steps below do all
        // the work.
        if (at > size)
            return false;
    }
#endif
#if defined(PARSE_HAS_SSE2)
    for (; at + 64 <= size; at += 64) {
        const char* a = one + at;
        const char* b = two + at;
        __m128i same = _mm_and_si128(_mm_and_si128(equal_16(a, b), equal_16(a + 16, b + 16)),
                                     _mm_and_si128(equal_16(a + 32, b + 32), equal_16(a + 48, b + 48)));
        if (_mm_movemask_epi8(same) != 0xFFFF)
            return false;
    }
    for (; at + 16 <= size; at += 16)
        if (_mm_movemask_epi8(equal_16(one + at, two + at)) != 0xFFFF)
            return false;
    // With size 100, at stops at 96 and bytes 84 to 99 are compared. This start is rarely aligned,
    // hence the unaligned loads; under 16 bytes it would lie before the buffer.
    if (at < size && size >= 16) {  // the last 16 bytes, over some compared already
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(one + size - 16));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(two + size - 16));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF;
    }
#endif
    // After the SSE2 steps, either fewer than 16 bytes in all or none are left; a length of 0
    // compares equal.
    return std::memcmp(one + at, two + at, size - at) == 0;
}
