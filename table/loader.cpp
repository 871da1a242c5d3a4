#include "table/loader.h"

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/console.h"
#include "platform/heap.h"
#include "table/file_access.h"

uint16_t tail_column = 0;

namespace {
struct Parse {
    uint16_t col;
    uint16_t rows;
    uint16_t widest;
    uint16_t tail;
};

// One bit for each of 64 bytes: the separators (comma, CR, LF, NUL), the CR and NUL
// that may begin a row end, the LF, and the bytes that need the rules one byte at a
// time (the double quote and Ctrl-Z).
struct Block {
    uint64_t sep;
    uint64_t cr_nul;
    uint64_t lf;
    uint64_t special;
};
}  // namespace

static void count_row(Parse& s)
{
    if (s.col > s.widest)
        s.widest = s.col;
    s.rows++;
    s.col = 1;
}

// The quoted mode stops at Ctrl-Z, CR, LF, NUL and the double quote, all below '#'.
static bool quoted_stop(char b)
{
    return static_cast<unsigned char>(b) <= '"' &&
           (b == TABLE_END_MARK || b == '\r' || b == '\n' || b == '\0' || b == '"');
}

// A quoted section's bytes move one place to the left, over the opening quote; w is
// the write position. Finds the stop by looking at each byte, for a section that
// leaves its block: returns w with the stop at w[1]. The end mark at limit always
// stops the section.
static char* move_quoted(char* w, const char* limit)
{
#if defined(__SSE2__)
    // Long sections move 16 bytes a step; each is loaded before the overlapping store.
    while (limit - w > 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 1));
        __m128i low = _mm_cmplt_epi8(_mm_xor_si128(bytes, _mm_set1_epi8(-128)), _mm_set1_epi8(-128 + '#'));
        if (_mm_movemask_epi8(low) != 0)
            break;  // a byte that may stop the section: go on byte by byte
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), bytes);
        w += 16;
    }
#else
    (void)limit;
#endif
    while (!quoted_stop(w[1])) {
        w[0] = w[1];
        w++;
    }
    return w;
}

// Moves n bytes one place to the left. Fields are mostly short, and a call of memmove
// for a few bytes costs more than the move: up to 16 bytes take two overlapping loads
// and stores, each load done before the store that overlaps it.
static void shift_left(char* to, size_t n)
{
    const char* from = to + 1;
    if (n < 4) {  // spelled out, as a loop would become a call of memmove
        if (n > 0)
            to[0] = from[0];
        if (n > 1)
            to[1] = from[1];
        if (n > 2)
            to[2] = from[2];
    } else if (n < 8) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else {
        std::memmove(to, from, n);
    }
}

// Ends the quoted section whose stop is at w[1]. Returns where normal parsing goes on,
// or null at the end of the data, which is then at *end.
static char* close_quoted(char* w, Parse& s, char** end)
{
    switch (w[1]) {
    case TABLE_END_MARK:
        *end = w;
        return nullptr;
    case '"': {
        w[0] = '\0';
        w[1] = '\r';
        char separator = w[2];  // swallowed, whatever it is
        w[2] = '\0';
        if (separator == TABLE_END_MARK) {
            *end = w + 1;
            return nullptr;
        }
        // The new NUL ends the row when an LF follows, else it separates a field (the
        // section began outside the tail column, so it is no comma of the tail).
        if (w[3] == '\n') {
            count_row(s);
            return w + 4;
        }
        s.col++;
        return w + 3;
    }
    default:  // CR, LF or NUL: the field ends, the line end is handled as usual
        w[0] = '\0';
        s.col++;
        return w + 1;
    }
}

#if defined(__SSE2__)
static uint64_t bits_of(__m128i hit, ptrdiff_t part)
{
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << (16 * part);
}

static __m128i separators_in(__m128i bytes, __m128i* cr_nul, __m128i* lf)
{
    *cr_nul =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    *lf = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
    return _mm_or_si128(_mm_or_si128(*cr_nul, *lf), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
}
#endif

// The masks of the 64 bytes from p on. Nothing past the end mark at limit is looked
// at, so a block that reaches it is shorter and holds the end mark.
static Block block_at(const char* p, const char* limit)
{
    Block m{0, 0, 0, 0};
#if defined(__SSE2__)
    if (limit - p >= 64) {
        for (ptrdiff_t part = 0; part < 4; part++) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            __m128i cr_nul, lf;
            m.sep |= bits_of(separators_in(bytes, &cr_nul, &lf), part);
            m.cr_nul |= bits_of(cr_nul, part);
            m.lf |= bits_of(lf, part);
            m.special |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8(TABLE_END_MARK))),
                                 part);
        }
        return m;
    }
#endif
    ptrdiff_t count = limit - p + 1 < 64 ? limit - p + 1 : 64;
    for (ptrdiff_t i = 0; i < count; i++) {
        uint64_t bit = uint64_t{1} << i;
        char b = p[i];
        if (b == '\r' || b == '\0')
            m.cr_nul |= bit;
        if (b == '\n')
            m.lf |= bit;
        if (b == '\r' || b == '\0' || b == '\n' || b == ',')
            m.sep |= bit;
        if (b == '"' || b == TABLE_END_MARK)
            m.special |= bit;
    }
    return m;
}

// Bits set in x, without relying on a popcount instruction of the target.
static unsigned bit_count(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555);
    x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0f;
    return static_cast<unsigned>((x * 0x0101010101010101) >> 56);
}

// A full block without quotes and Ctrl-Z, with no tail column: every separator becomes
// NUL at once and the rows are counted from the masks. A CR or NUL before an LF ends a
// row and keeps the LF; the LF that follows the block's last byte is in p[64]. Returns
// where the next block begins: past that LF when it belongs to the last row end.
static char* parse_plain(char* p, const Block& m, Parse& s)
{
    if (m.sep == 0)
        return p + 64;  // the middle of a long field: nothing to do
    uint64_t lf_after = (m.lf >> 1) | (uint64_t{p[64] == '\n'} << 63);
    uint64_t row_ends = m.cr_nul & lf_after;
    uint64_t kept_lf = row_ends << 1;
    uint64_t fields = m.sep & ~row_ends & ~kept_lf;  // each raises col
#if defined(__SSE2__)
    // An LF is kept where the byte before it is a CR or NUL; the block's first byte is
    // never such an LF, as the block before took it with its row end.
    __m128i cr_nul_before = _mm_setzero_si128();
    for (ptrdiff_t part = 0; part < 4; part++) {
        __m128i* at = reinterpret_cast<__m128i*>(p + 16 * part);
        __m128i bytes = _mm_loadu_si128(at), cr_nul, lf;
        if ((m.sep >> (16 * part) & 0xffff) == 0) {
            cr_nul_before = _mm_setzero_si128();
            continue;  // a part without separators stays as it is
        }
        __m128i sep = separators_in(bytes, &cr_nul, &lf);
        __m128i after_cr_nul = _mm_or_si128(_mm_slli_si128(cr_nul, 1), _mm_srli_si128(cr_nul_before, 15));
        sep = _mm_andnot_si128(_mm_and_si128(lf, after_cr_nul), sep);
        _mm_storeu_si128(at, _mm_andnot_si128(sep, bytes));
        cr_nul_before = cr_nul;
    }
#else
    for (uint64_t z = m.sep & ~kept_lf; z != 0; z &= z - 1)
        p[__builtin_ctzll(z)] = '\0';
#endif
    if (row_ends == 0) {
        s.col = static_cast<uint16_t>(s.col + bit_count(fields));
    } else if (s.col + bit_count(fields) <= s.widest) {
        // No row of this block can be the widest: count them all at once.
        s.rows = static_cast<uint16_t>(s.rows + bit_count(row_ends));
        uint64_t upto_last = ~uint64_t{0} >> __builtin_clzll(row_ends);
        s.col = static_cast<uint16_t>(1 + bit_count(fields & ~upto_last));
    } else {
        for (uint64_t r = row_ends; r != 0; r &= r - 1) {
            uint64_t upto = r ^ (r - 1);  // the bits up to this row end
            s.col = static_cast<uint16_t>(s.col + bit_count(fields & upto));
            fields &= ~upto;
            count_row(s);
        }
        s.col = static_cast<uint16_t>(s.col + bit_count(fields));
    }
    return row_ends >> 63 != 0 ? p + 65 : p + 64;
}

// Any other block, through the bytes that matter, which come as the set bits of the
// masks. Returns where the next block begins; sets *end at the end of the data.
static char* parse_marked(char* base, const Block& m, const char* limit, Parse& s, char** end)
{
    char* next = base + 64;
    for (uint64_t mask = m.sep | m.special; mask != 0;) {
        unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
        uint64_t one = uint64_t{1} << bit;
        mask &= mask - 1;
        char* q = base + bit;
        if ((m.special & one) != 0) {
            if (*q == TABLE_END_MARK) {
                *end = q;
                return next;
            }
            if (s.col == s.tail)
                continue;  // a double quote in the tail column is an ordinary byte
            // The masks tell where a section that stays inside the block stops.
            uint64_t stops = (m.special | m.cr_nul | m.lf) & ~(one | (one - 1));
            char* w;
            if (stops == 0) {
                w = move_quoted(q, limit);
            } else {
                char* stop = base + __builtin_ctzll(stops);
                shift_left(q, static_cast<size_t>(stop - q));  // the stop too: one move fewer
                w = stop - 1;
            }
            char* resume = close_quoted(w, s, end);
            if (resume == nullptr)
                return next;
            if (resume >= next)
                return resume;
            mask &= ~uint64_t{0} << (resume - base);  // the bytes from there on are as read
        } else if ((m.cr_nul & one) != 0 && q[1] == '\n') {
            *q = '\0';
            count_row(s);
            mask &= ~(one << 1);  // the LF is taken with it
            if (bit == 63)
                next = q + 2;
        } else if (s.col != s.tail) {
            *q = '\0';
            s.col++;
        } else {
            *q = ',';  // the tail column keeps its separators as commas
        }
    }
    return next;
}

// Normal mode, a block of 64 bytes at a time.
uint16_t table_parse(Table* table, uint16_t size)
{
    char* text = table_text(table);
    table->owned = 0;
    text[0] = '\0';
    text[1] = '\n';
    char* limit = text + 2 + size;
    *limit = TABLE_END_MARK;
    Parse s{1, 0, 1, tail_column};
    char* next = text + 2;  // where the next block begins
    char* end = nullptr;
    while (end == nullptr) {
        Block m = block_at(next, limit);
        if (m.special == 0 && s.tail == 0 && limit - next >= 64)
            next = parse_plain(next, m, s);
        else
            next = parse_marked(next, m, limit, s, &end);
    }
    if (end[-1] != '\n') {
        end[0] = '\0';
        end[1] = '\n';
        count_row(s);
        end += 2;
    }
    end[0] = TABLE_END_MARK;
    table->rows = s.rows;
    table->widest = s.widest;
    tail_column = 0;
    return s.widest;
}

static Table* read_and_parse(Table* block, int16_t handle, uint16_t length)
{
    // The text ends at the bytes that the read filled, even when it fell short.
    table_parse(block, file_read(handle, table_text(block) + 2, length));
    return block;
}

Table* table_load(const char* name)
{
    return table_load_with(name, read_and_parse);
}

Table* table_load_with(const char* name, TableFill fill)
{
    int16_t handle = file_open(name, FILE_MODE_READ);
    if (handle < 0) {
        tail_column = 0;
        return nullptr;
    }
    uint32_t length = static_cast<uint32_t>(file_length(handle));
    Table* table = nullptr;
    if (length > TABLE_LARGEST_FILE) {
        msg_error(MSG_FAILURE, "Can't open", name, "Too great size of the data");
    } else {
        // Straight from the heap, uncleared: a shortage here is a failed load.
        table = static_cast<Table*>(plat_heap_alloc(length + TABLE_BLOCK_EXTRA));
        if (table == nullptr) {
            msg_error(MSG_FAILURE, "Can't open", name, "Out of memory");
        } else {
            table = fill(table, handle, static_cast<uint16_t>(length));
        }
    }
    file_close(handle);
    tail_column = 0;
    return table;
}
