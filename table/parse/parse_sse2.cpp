// The parser's block path for the SSE2 of every x86-64 processor: 16 bytes a step.
#include <cstddef>
#include <emmintrin.h>

#include "table/parse/parse_blocks.h"
#include "table/table.h"

static uint64_t bits_of(__m128i hits, ptrdiff_t part)
{
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hits))} << (16 * part);
}

static Masks classify(const char* p)
{
    const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const __m128i comma = _mm_set1_epi8(','), end_mark = _mm_set1_epi8(TABLE_END_MARK);
    Masks m{0, 0, 0, 0, 0, false};
    __m128i end = _mm_setzero_si128();
#pragma GCC unroll 4
    for (ptrdiff_t part = 0; part < 4; part++) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        __m128i lfs = _mm_cmpeq_epi8(bytes, lf);
        m.quote |= bits_of(_mm_cmpeq_epi8(bytes, quote), part);
        m.cr_nul |= bits_of(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, _mm_setzero_si128())), part);
        m.lf |= bits_of(lfs, part);
        m.comma_lf |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), lfs), part);
        end = _mm_or_si128(end, _mm_cmpeq_epi8(bytes, end_mark));
    }
    m.end = _mm_movemask_epi8(end) != 0;
    m.quote_parity = m.quote != 0 ? prefix_xor(m.quote) : 0;
    return m;
}

// 0xff in each byte of the part whose bit is set.
static __m128i bytes_of(uint64_t bits, ptrdiff_t part)
{
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits >> (16 * part) & 0xffff));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);  // the low byte in bytes 0-7, the high one in 8-15
    const __m128i bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201));
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}

// Each part is read, with the byte after it, before it is written. Once the moves are
// done and the NUL bytes written, the only quotes left are the closing ones, which
// become CR: 0x22 ^ 0x2f. (A quote moved into the last byte, from the next block,
// becomes the NUL of its section's end when that block is parsed.)
static void apply(char* p, const Edits& e)
{
    if ((e.move | e.zero | e.cr) == 0)
        return;
    bool plain = (e.move | e.cr) == 0;
#pragma GCC unroll 4
    for (ptrdiff_t part = 0; part < 4; part++) {
        if (((e.move | e.zero | e.cr) >> (16 * part) & 0xffff) == 0)
            continue;
        __m128i* at = reinterpret_cast<__m128i*>(p + 16 * part);
        __m128i bytes = _mm_loadu_si128(at);
        if (!plain) {
            __m128i moved = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part + 1));
            __m128i take = bytes_of(e.move, part);
            bytes = _mm_or_si128(_mm_and_si128(take, moved), _mm_andnot_si128(take, bytes));
        }
        bytes = _mm_andnot_si128(bytes_of(e.zero, part), bytes);
        if (!plain) {
            __m128i closing = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
            bytes = _mm_xor_si128(bytes, _mm_and_si128(closing, _mm_set1_epi8('"' ^ '\r')));
        }
        _mm_storeu_si128(at, bytes);
    }
}

char* blocks_sse2(char* p, const char* limit, ParseState& s)
{
    return parse_blocks<false, classify, apply>(p, limit, s);
}
