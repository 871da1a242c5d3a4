// The parser's block step, shared by its scalar, SSE2 and AVX2 paths (the sources of
// table/parse/ only). A path classifies 64 bytes into one bit mask per kind of byte;
// block_edits turns the masks into what the format's rules do to each byte and counts
// the block's fields and rows; the path then applies the edits to the 64 bytes at once.
//
// Quoted sections are found from the masks. A section runs from its opening quote to
// the next quote, CR, LF or NUL (a Ctrl-Z sends the block to the byte-by-byte rules);
// its bytes move one place to the left, the NUL that ends its field takes the place
// before the stop, a closing quote becomes CR and the byte after it is swallowed as
// the separator. Everything is worked out from the bytes as read: a block only writes
// its own 64 bytes, and the byte before them when a section from the block before ends
// on its first byte.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "table/parse/paths.h"

struct ParseState {
    uint16_t col;  // number of the current field in its row, from 1
    uint16_t rows;
    uint16_t widest;
    uint16_t tail;  // tail_column of this parse
    // How the next block begins, left by the block before it, each as the bits it sets:
    uint64_t inside;  // all: its bytes go on with a quoted section
    uint64_t swallowed;  // bit 0: its first byte is the separator after a closing quote
    uint64_t kept_lf;  // bit 0: its first byte is the LF of a row end
};

// One bit for each of 64 bytes, bit i for byte i.
struct Masks {
    uint64_t quote;
    uint64_t quote_parity;  // bit i: an odd number of quotes among bytes 0 to i
    uint64_t cr_nul;
    uint64_t lf;
    uint64_t comma_lf;  // commas and LFs
    bool end;  // the block holds a Ctrl-Z
};

// What becomes of each byte: take the byte after it (move), become NUL (zero) or CR.
// The three never share a bit. Once the moves are done and the NUL bytes written, the
// only quotes left are the closing ones, the cr bits, which the vector paths use.
struct Edits {
    uint64_t move;
    uint64_t zero;
    uint64_t cr;
};

// The quoted sections of a block: their bytes from the opening quote (or the block's
// start) up to the byte before the stop, and the stops that are closing quotes and
// those that are line ends or NUL.
struct Sections {
    uint64_t inner;
    uint64_t closers;
    uint64_t line_stops;
};

inline void count_row(ParseState& s)
{
    if (s.col > s.widest)
        s.widest = s.col;
    s.rows++;
    s.col = 1;
}

// Bits set in x; the baseline x86-64 has no popcount instruction.
template <bool hardware>
[[gnu::always_inline]] inline unsigned bit_count(uint64_t x)
{
    if constexpr (hardware)
        return static_cast<unsigned>(std::popcount(x));
    x = x - ((x >> 1) & 0x5555555555555555);
    x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0f;
    return static_cast<unsigned>((x * 0x0101010101010101) >> 56);
}

// Bit i is the parity of the bits 0 to i of x.
inline uint64_t prefix_xor(uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    return x ^ (x << 32);
}

// The sections one after another: each opening quote is the first quote after the
// previous section's stop, not counting the byte that a closing quote swallows.
inline Sections sections_in_turn(const Masks& m, uint64_t inside, uint64_t swallowed)
{
    Sections x{0, 0, 0};
    uint64_t stops = m.quote | m.cr_nul | m.lf;
    uint64_t openers = m.quote & ~swallowed;
    uint64_t from = ~uint64_t{0};  // the section's bytes: from its first bit on
    uint64_t search = ~uint64_t{0};  // where its stop may be
    if (inside == 0) {
        if (openers == 0)
            return x;
        uint64_t open = openers & -openers;
        from = ~(open - 1);
        search = ~((open << 1) - 1);
    }
    for (;;) {
        uint64_t hits = stops & search;
        if (hits == 0) {
            x.inner |= from;  // the section goes on into the next block
            return x;
        }
        uint64_t stop = hits & -hits;
        x.inner |= from & (stop - 1);
        if ((m.quote & stop) != 0) {
            x.closers |= stop;
            openers &= ~((stop << 2) - 1);  // past the swallowed byte
        } else {
            x.line_stops |= stop;
            openers &= ~((stop << 1) - 1);
        }
        if (openers == 0)
            return x;
        uint64_t open = openers & -openers;
        from = ~(open - 1);
        search = ~((open << 1) - 1);
    }
}

// The sections of a block in the usual case, where quotes pair up: every section ends
// at a closing quote, and none is followed by a second quote. Then a section's bytes
// are those with an odd number of quotes up to them (a swallowed quote on the first
// byte not counting). Else the sections are found one after another.
inline Sections sections_of(const Masks& m, uint64_t inside, uint64_t swallowed)
{
    uint64_t inner = m.quote_parity ^ inside ^ -(m.quote & swallowed);
    uint64_t closers = m.quote & ~swallowed & ~inner;
    if (((m.cr_nul | m.lf) & inner) != 0 || ((closers << 1) & m.quote) != 0)
        return sections_in_turn(m, inside, swallowed);
    return {inner, closers, 0};
}

// Raises col for each field bit and counts a row at each row-end bit, in their order.
template <bool hardware>
[[gnu::always_inline]] inline void count_fields(uint64_t fields, uint64_t row_ends, ParseState& s)
{
    if (row_ends == 0) {
        s.col = static_cast<uint16_t>(s.col + bit_count<hardware>(fields));
        return;
    }
    s.rows = static_cast<uint16_t>(s.rows + bit_count<hardware>(row_ends));
    unsigned before = 0;  // the field bits up to the last row end so far
    if (s.col + bit_count<hardware>(fields) <= s.widest) {
        // No row of this block can be the widest.
        before = bit_count<hardware>(fields & (~uint64_t{0} >> std::countl_zero(row_ends)));
    } else {
        unsigned col = s.col, widest = s.widest;
        for (uint64_t r = row_ends; r != 0; r &= r - 1) {
            unsigned upto = bit_count<hardware>(fields & (r ^ (r - 1)));
            widest = std::max(widest, col + upto - before);
            before = upto;
            col = 1;
        }
        s.widest = static_cast<uint16_t>(widest);
    }
    s.col = static_cast<uint16_t>(1 + bit_count<hardware>(fields) - before);
}

// The edits of the 64 bytes at p, a block without Ctrl-Z, outside any tail column.
// p[64] is read as well (an LF there ends a row whose CR is p[63]); p[-1] is written
// when a section of the block before ends on p[0].
template <bool hardware>
[[gnu::always_inline]] inline Edits block_edits(const Masks& m, char* p, ParseState& s)
{
    if ((m.quote | m.cr_nul | m.comma_lf | s.inside | s.swallowed) == 0)
        return {0, 0, 0};  // the middle of a long field
    Sections x{0, 0, 0};
    if ((m.quote | s.inside) != 0)
        x = sections_of(m, s.inside, s.swallowed);
    uint64_t stops = x.closers | x.line_stops;
    p[-1] = static_cast<char>(p[-1] & ((stops & 1) - 1));
    s.col = static_cast<uint16_t>(s.col + (x.line_stops & 1));
    uint64_t ends = stops >> 1;  // the NUL that ends each section's field
    uint64_t swallowed = (x.closers << 1) | s.swallowed;
    uint64_t normal = ~(x.inner | x.closers | swallowed);
    // A CR, a NUL and a swallowed byte end the row when an LF follows, which stays.
    uint64_t nul_rule = (m.cr_nul & normal) | swallowed;
    uint64_t lf_after = (m.lf >> 1) | (uint64_t{p[64] == '\n'} << 63);
    uint64_t row_ends = nul_rule & lf_after;
    uint64_t commas = m.comma_lf & normal & ~((row_ends << 1) | s.kept_lf);
    count_fields<hardware>(commas | (nul_rule & ~row_ends) | (x.line_stops >> 1), row_ends, s);
    s.inside = -(x.inner >> 63);
    s.swallowed = x.closers >> 63;
    s.kept_lf = row_ends >> 63;
    return {x.inner & ~ends, commas | nul_rule | ends, x.closers};
}

// A block path: whole blocks from p while 64 bytes and the byte after them are left up
// to limit, each classified and edited by the path's own functions. Returns where it
// stopped: at the first block that holds a Ctrl-Z, or at the last bytes.
template <bool hardware, Masks (*classify)(const char*), void (*apply)(char*, const Edits&)>
[[gnu::always_inline]] inline char* parse_blocks(char* p, const char* limit, ParseState& state)
{
    ParseState s = state;  // a copy that the text's bytes cannot alias
    for (; limit - p >= 64; p += 64) {
        Masks m = classify(p);
        if (m.end)
            break;
        apply(p, block_edits<hardware>(m, p, s));
    }
    state = s;
    return p;
}

// The block paths, each in its own file with its own classify and apply: each parses
// whole blocks from p while 64 bytes and the byte after them are left up to limit, and
// returns where it stopped: at the first block that holds a Ctrl-Z, or at the last
// bytes. Only the paths of paths.h exist.
char* blocks_scalar(char* p, const char* limit, ParseState& s);
#if defined(PARSE_HAS_SSE2)
char* blocks_sse2(char* p, const char* limit, ParseState& s);
#endif
#if defined(PARSE_HAS_AVX2)
char* blocks_avx2(char* p, const char* limit, ParseState& s);
#endif
