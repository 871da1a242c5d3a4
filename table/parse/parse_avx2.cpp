// The parser's block path for processors with AVX2: 32 bytes a step, bit counts with
// POPCNT and quote parities with a carry-less multiplication. Compiled for those
// processors function by function, so that the rest of the build runs on every
// x86-64; table_parse takes this path only when the processor probe (cpu_x86.h) says
// that it runs.
#include <cstddef>
#include <immintrin.h>

#include "table/parse/parse_blocks.h"
#include "table/parse/paths.h"
#include "table/table.h"

PARSE_AVX2_CODE static uint64_t bits_of(__m256i hits, ptrdiff_t half)
{
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hits))} << (32 * half);
}

PARSE_AVX2_CODE static __m256i equal(__m256i bytes, char b)
{
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(b));
}

// Both halves spelled out, so that the compiler keeps everything in registers.
PARSE_AVX2_CODE static Masks classify(const char* p)
{
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    __m256i lf_low = equal(low, '\n'), lf_high = equal(high, '\n');
    Masks m;
    m.quote = bits_of(equal(low, '"'), 0) | bits_of(equal(high, '"'), 1);
    // The parity of the quotes up to each byte: the product with all ones.
    __m128i quote = _mm_cvtsi64_si128(static_cast<long long>(m.quote));
    m.quote_parity =
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(quote, _mm_set1_epi8(-1), 0)));
    m.cr_nul = bits_of(_mm256_or_si256(equal(low, '\r'), equal(low, '\0')), 0) |
               bits_of(_mm256_or_si256(equal(high, '\r'), equal(high, '\0')), 1);
    m.lf = bits_of(lf_low, 0) | bits_of(lf_high, 1);
    m.comma_lf = bits_of(_mm256_or_si256(equal(low, ','), lf_low), 0) |
                 bits_of(_mm256_or_si256(equal(high, ','), lf_high), 1);
    __m256i end = _mm256_or_si256(equal(low, TABLE_END_MARK), equal(high, TABLE_END_MARK));
    m.end = _mm256_testz_si256(end, end) == 0;
    return m;
}

// The 64 bits in each quadword.
PARSE_AVX2_CODE static __m256i wide(uint64_t bits)
{
    return _mm256_set1_epi64x(static_cast<long long>(bits));
}

// 0xff in each byte of the half whose bit is set in bits, from wide().
PARSE_AVX2_CODE static __m256i bytes_of(__m256i bits, ptrdiff_t half)
{
    const __m256i spread_low = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2,
                                                2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i spread_high = _mm256_setr_epi8(4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6,
                                                 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7);
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    __m256i spread = half == 0 ? spread_low : spread_high;
    return _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, spread), bit), bit);
}

// Each half is read, with the byte after it, before it is written. Once the moves are
// done and the NUL bytes written, the only quotes left are the closing ones, which
// become CR: 0x22 ^ 0x2f. (A quote moved into the last byte, from the next block,
// becomes the NUL of its section's end when that block is parsed.)
PARSE_AVX2_CODE static void apply(char* p, const Edits& e)
{
    if ((e.move | e.zero | e.cr) == 0)
        return;
    __m256i zero = wide(e.zero);
    if ((e.move | e.cr) == 0) {
        for (ptrdiff_t half = 0; half < 2; half++) {
            __m256i* at = reinterpret_cast<__m256i*>(p + 32 * half);
            _mm256_storeu_si256(at, _mm256_andnot_si256(bytes_of(zero, half), _mm256_loadu_si256(at)));
        }
        return;
    }
    __m256i move = wide(e.move);
    for (ptrdiff_t half = 0; half < 2; half++) {
        __m256i* at = reinterpret_cast<__m256i*>(p + 32 * half);
        __m256i moved = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half + 1));
        __m256i bytes = _mm256_blendv_epi8(_mm256_loadu_si256(at), moved, bytes_of(move, half));
        bytes = _mm256_andnot_si256(bytes_of(zero, half), bytes);
        bytes = _mm256_xor_si256(bytes, _mm256_and_si256(equal(bytes, '"'), _mm256_set1_epi8('"' ^ '\r')));
        _mm256_storeu_si256(at, bytes);
    }
}

PARSE_AVX2_CODE char* blocks_avx2(char* p, const char* limit, ParseState& s)
{
    return parse_blocks<true, classify, apply>(p, limit, s);
}
