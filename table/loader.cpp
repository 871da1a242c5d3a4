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

// The bytes at which the parser has something to do; every other byte is kept as it
// is. Inside quotes, and for the last bytes before the end mark, a run of ordinary
// bytes is skipped with one table look-up per byte.
struct StopBytes {
    bool stop[256];
};

static constexpr StopBytes stops_of(const char* bytes)
{
    StopBytes set{};
    set.stop[0] = true;  // the NUL that also ends the list
    for (const char* b = bytes; *b != '\0'; b++)
        set.stop[static_cast<unsigned char>(*b)] = true;
    return set;
}

static constexpr StopBytes field_stops = stops_of("\x1a\r\n,\"");  // a field being split
static constexpr StopBytes quoted_stops = stops_of("\x1a\r\n\"");  // inside quotes

static char* skip_ordinary(char* p, const StopBytes& set)
{
    for (;;) {
        if (set.stop[static_cast<unsigned char>(p[0])])
            return p;
        if (set.stop[static_cast<unsigned char>(p[1])])
            return p + 1;
        if (set.stop[static_cast<unsigned char>(p[2])])
            return p + 2;
        if (set.stop[static_cast<unsigned char>(p[3])])
            return p + 3;
        p += 4;
    }
}

namespace {
struct Parse {
    uint16_t col;
    uint16_t rows;
    uint16_t widest;
    uint16_t tail;
};
}  // namespace

static void count_row(Parse& s)
{
    if (s.col > s.widest)
        s.widest = s.col;
    s.rows++;
    s.col = 1;
}

// Moves the bytes of a quoted section one place to the left, over the opening quote
// at w. Returns where normal parsing resumes, or null at the end of the data, which
// is then at *end.
static char* parse_quoted(char* w, Parse& s, char** end)
{
    for (;;) {
        char* n = skip_ordinary(w + 1, quoted_stops);
        size_t run = static_cast<size_t>(n - (w + 1));
        std::memmove(w, w + 1, run);
        w += run;
        switch (*n) {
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
            return w + 2;
        }
        default:  // CR, LF or NUL: the field ends, the line end is handled as usual
            w[0] = '\0';
            s.col++;
            return w + 1;
        }
    }
}

// A bit for each byte of the 64 from p on that the parser must look at, up to the end
// mark at limit and never past it.
static uint64_t stop_mask(const char* p, const char* limit)
{
    uint64_t mask = 0;
#if defined(__SSE2__)
    if (limit - p >= 64) {
        for (ptrdiff_t part = 0; part < 4; part++) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8(TABLE_END_MARK))));
            mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << (16 * part);
        }
        return mask;
    }
#endif
    ptrdiff_t count = limit - p + 1 < 64 ? limit - p + 1 : 64;
    for (ptrdiff_t i = 0; i < count; i++)
        mask |= static_cast<uint64_t>(field_stops.stop[static_cast<unsigned char>(p[i])]) << i;
    return mask;
}

// Normal mode, a block of 64 bytes at a time: the bytes to look at come as the set bits
// of a mask, so that runs of ordinary bytes cost no branch of their own.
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
        char* base = next;
        next = base + 64;
        for (uint64_t mask = stop_mask(base, limit); mask != 0; mask &= mask - 1) {
            unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
            char* q = base + bit;
            switch (*q) {
            case '\r':
            case '\0':
                if (q[1] == '\n') {
                    *q = '\0';
                    count_row(s);
                    mask &= ~(uint64_t{2} << bit);  // the LF is taken with it
                    if (q + 2 > next)
                        next = q + 2;
                    continue;
                }
                [[fallthrough]];
            case '\n':
            case ',':
                if (s.col != s.tail) {
                    *q = '\0';
                    s.col++;
                } else {
                    *q = ',';  // the tail column keeps its separators as commas
                }
                continue;
            case TABLE_END_MARK:
                end = q;
                break;
            default:  // the double quote; an ordinary byte in the tail column
                if (s.col == s.tail)
                    continue;
                next = parse_quoted(q, s, &end);  // moves bytes: the mask is stale
                break;
            }
            break;
        }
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

Table* table_load(const char* name)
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
            // The text ends at the bytes that the read filled, even when it fell short.
            uint16_t got = file_read(handle, table_text(table) + 2, static_cast<uint16_t>(length));
            table_parse(table, got);
        }
    }
    file_close(handle);
    tail_column = 0;
    return table;
}
