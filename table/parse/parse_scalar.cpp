// The parser's block path in plain C++, for every processor: the masks and the edits
// eight bytes at a time in 64-bit words.
#include <bit>
#include <cstddef>
#include <cstring>

#include "table/parse/parse_blocks.h"
#include "table/table.h"

// Eight bytes at a time in a 64-bit word, byte k of the text in bits 8k to 8k + 7.
static uint64_t word_at(const char* p)
{
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// 0x80 in each byte of the word that is b.
static uint64_t bytes_equal(uint64_t word, char b)
{
    const uint64_t low7 = 0x7f7f7f7f7f7f7f7f;
    uint64_t x = word ^ (0x0101010101010101 * static_cast<unsigned char>(b));
    return ~(((x & low7) + low7) | x | low7);
}

// Bit k for each byte k of the word that holds 0x80.
static uint64_t byte_bits(uint64_t hits)
{
    return (hits * 0x0002040810204081) >> 56;
}

static Masks classify(const char* p)
{
    Masks m{0, 0, 0, 0, 0, false};
    uint64_t end = 0;
#pragma GCC unroll 8
    for (ptrdiff_t i = 0; i < 8; i++) {
        uint64_t word = word_at(p + 8 * i);
        uint64_t lf = bytes_equal(word, '\n');
        m.quote |= byte_bits(bytes_equal(word, '"')) << (8 * i);
        m.cr_nul |= byte_bits(bytes_equal(word, '\r') | bytes_equal(word, '\0')) << (8 * i);
        m.lf |= byte_bits(lf) << (8 * i);
        m.comma_lf |= byte_bits(bytes_equal(word, ',') | lf) << (8 * i);
        end |= bytes_equal(word, TABLE_END_MARK);
    }
    m.end = end != 0;
    m.quote_parity = m.quote != 0 ? prefix_xor(m.quote) : 0;
    return m;
}

static void put_word(char* p, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(p, &word, 8);
}

// 0xff in each byte k of the word whose bit k is set in the 8 bits.
static uint64_t byte_masks(uint64_t bits)
{
    const uint64_t low7 = 0x7f7f7f7f7f7f7f7f;
    uint64_t x = (0x0101010101010101 * bits) & 0x8040201008040201;
    return (((((x & low7) + low7) | x) & ~low7) >> 7) * 0xff;
}

// A word at a time, each read with the byte after it before it is written.
static void apply(char* p, const Edits& e)
{
    if ((e.move | e.zero | e.cr) == 0)
        return;
    for (ptrdiff_t i = 0; i < 8; i++) {
        uint64_t move = e.move >> (8 * i) & 0xff, zero = e.zero >> (8 * i) & 0xff,
                 cr = e.cr >> (8 * i) & 0xff;
        if ((move | zero | cr) == 0)
            continue;
        uint64_t word = word_at(p + 8 * i);
        if (move != 0) {
            uint64_t take = byte_masks(move);
            word = (word & ~take) | (word_at(p + 8 * i + 1) & take);
        }
        word &= ~byte_masks(zero | cr);
        if (cr != 0)
            word |= byte_masks(cr) & 0x0d0d0d0d0d0d0d0d;
        put_word(p + 8 * i, word);
    }
}

char* blocks_scalar(char* p, const char* limit, ParseState& s)
{
    return parse_blocks<false, classify, apply>(p, limit, s);
}
