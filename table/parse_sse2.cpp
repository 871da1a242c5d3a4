// The parser's block path for the SSE2 of every x86-64 processor: 16 bytes a step.
#include "table/parse_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "table/loader.h"

static uint64_t bits_of(__m128i hits, int part)
{
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hits))} << (16 * part);
}

static __m128i equal(__m128i bytes, char b)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b));
}

static Masks classify(const char* p)
{
    Masks m{0, 0, 0, 0, 0, false};
    __m128i end = _mm_setzero_si128();
    for (int part = 0; part < 4; part++) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        __m128i lf = equal(bytes, '\n');
        m.quote |= bits_of(equal(bytes, '"'), part);
        m.cr_nul |= bits_of(_mm_or_si128(equal(bytes, '\r'), equal(bytes, '\0')), part);
        m.lf |= bits_of(lf, part);
        m.comma_lf |= bits_of(_mm_or_si128(equal(bytes, ','), lf), part);
        end = _mm_or_si128(end, equal(bytes, TABLE_END_MARK));
    }
    m.end = _mm_movemask_epi8(end) != 0;
    m.quote_parity = m.quote != 0 ? prefix_xor(m.quote) : 0;
    return m;
}

// 0xff in each byte whose bit is set.
static __m128i bytes_of(uint64_t bits, int part)
{
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits >> (16 * part) & 0xffff));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);  // the low byte in bytes 0-7, the high one in 8-15
    const __m128i bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201));
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}

// Each part is read, with the byte after it, before it is written.
static void apply(char* p, const Edits& e)
{
    uint64_t any = e.move | e.zero | e.cr;
    for (int part = 0; part < 4; part++) {
        if ((any >> (16 * part) & 0xffff) == 0)
            continue;
        __m128i* at = reinterpret_cast<__m128i*>(p + 16 * part);
        __m128i bytes = _mm_loadu_si128(at);
        __m128i cr = _mm_setzero_si128();
        if (((e.move | e.cr) >> (16 * part) & 0xffff) != 0) {
            __m128i moved = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part + 1));
            __m128i take = bytes_of(e.move, part);
            bytes = _mm_or_si128(_mm_and_si128(take, moved), _mm_andnot_si128(take, bytes));
            cr = _mm_and_si128(bytes_of(e.cr, part), _mm_set1_epi8('\r'));
        }
        bytes = _mm_andnot_si128(bytes_of(e.zero | e.cr, part), bytes);
        _mm_storeu_si128(at, _mm_or_si128(bytes, cr));
    }
}

char* blocks_sse2(char* p, const char* limit, ParseState& state)
{
    ParseState s = state;  // a copy that the text's bytes cannot alias
    for (; limit - p >= 64; p += 64) {
        Masks m = classify(p);
        if (m.end)
            break;
        apply(p, block_edits<false>(m, p, s));
    }
    state = s;
    return p;
}
#endif
