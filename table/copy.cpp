#include "table/copy.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "table/cursor.h"
#include "table/table.h"
#include "table/writer.h"

namespace {
// The writer's place, kept here while rows go into its buffer; out_pos and out_limit
// are brought up to date before the writer's own steps take over, and read back after.
struct Place {
    char* pos;
    char* limit;
};

// Where the walk stands: the next row's first byte, and how far the text can be read
// from there. Every row takes two bytes at least (its NUL LF) and the end mark
// follows them all, so the bytes of twice the rows still to come, and one more, can
// be read. How many rows are left is known only for a walk from the start mark; else
// the bound is that one byte, and every search goes byte by byte.
struct Walk {
    char* row;
    size_t rows_left;  // the row at row among them
};
}  // namespace

// A bound for the byte-by-byte search of a row's LF, which always comes before the
// end mark.
inline constexpr size_t TEXT_REACH = TABLE_LARGEST_FILE + TABLE_BLOCK_EXTRA;

// As the writer compares them: as addresses, a closed writer having both null.
static bool below(const char* position, const char* limit)
{
    return reinterpret_cast<uintptr_t>(position) < reinterpret_cast<uintptr_t>(limit);
}

// The running buffer has room for n bytes and one more, so that storing them does not
// fill it: out_field and out_end_row would store them without a flush.
static bool room_for(const Place& w, size_t n)
{
    return below(w.pos, w.limit) && static_cast<size_t>(w.limit - w.pos) > n;
}

static const char* readable_end(const Walk& at)
{
    return at.row + 2 * at.rows_left + 1;
}

// The first byte b from p on. The bytes up to readable are looked at eight at a time
// (each found exactly, without a carry between bytes, so in either byte order), the
// rest one by one, up to the b that the caller knows is there.
static char* find_byte(char* p, const char* readable, char b)
{
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    const uint64_t pattern = 0x0101010101010101 * static_cast<unsigned char>(b);
    while (readable - p >= 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        x ^= pattern;
        uint64_t zero = ~(((x & low7) + low7) | x | low7);  // 0x80 in each byte that was b
        if (zero != 0) {
            int bit =
                std::endian::native == std::endian::little ? std::countr_zero(zero) : std::countl_zero(zero);
            return p + bit / 8;
        }
        p += 8;
    }
    for (int near = 0; near < 16; near++, p++)
        if (*p == b)
            return p;
    if (b == '\n')
        return static_cast<char*>(std::memchr(p, b, TEXT_REACH));
    return p + std::strlen(p);
}

// Copies n bytes, at most 64, reading and writing none outside the two ranges: without
// a call, in stores that may overlap.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, size_t n)
{
    if (n >= 16) {
        for (size_t k = 0; k + 16 < n; k += 16)
            std::memcpy(to + k, from + k, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else if (n == 1) {
        *to = *from;
    }
}

[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from, size_t n)
{
    if (n > 64)
        std::memcpy(to, from, n);
    else
        copy_short(to, from, n);
}

// out_field of a field that does not fit: the bytes in runs up to the buffer's end,
// flushed as a byte fills it, then the comma.
static void put_in_pieces(Place& w, const char* field, size_t n)
{
    out_pos = w.pos;
    if (!below(out_pos, out_limit))
        out_room();
    while (n > 0) {
        size_t room = static_cast<size_t>(out_limit - out_pos);
        size_t run = n < room ? n : room;
        copy_bytes(out_pos, field, run);
        out_pos += run;
        field += run;
        n -= run;
        if (!below(out_pos, out_limit))
            out_room();
    }
    *out_pos++ = ',';
    w = {out_pos, out_limit};
}

[[gnu::always_inline]] inline void put_field(Place& w, const char* field, size_t n)
{
    if (!room_for(w, n)) {
        put_in_pieces(w, field, n);
        return;
    }
    copy_bytes(w.pos, field, n);
    w.pos[n] = ',';
    w.pos += n + 1;
}

static void put_row_end(Place& w)
{
    if (room_for(w, 0) && w.pos[-1] == ',') {
        w.pos[-1] = '\r';
        *w.pos++ = '\n';
        return;
    }
    out_pos = w.pos;
    out_end_row();
    w = {out_pos, out_limit};
}

// The fields of the row at.row, by the cursor's rules, then its row end; returns the
// row's LF. A field ends at its NUL, a quoted one has a CR and the separator's NUL
// after it, and the row ends where an LF follows. Past the row's last field every
// field reads as an empty text, the row end's NUL.
static char* put_row(Place& w, const Walk& at, uint16_t fields)
{
    const char* readable = readable_end(at);
    char* c = at.row;
    char* lf = nullptr;
    uint16_t k = 0;
    for (; k < fields && lf == nullptr; k++) {
        char* end = find_byte(c, readable, '\0');
        char* after = end + 1;
        if (*after == '\r')
            after += 2;
        put_field(w, c, static_cast<size_t>(end - c));
        if (*after == '\n')
            lf = after;
        else
            c = after;
    }
    for (; k < fields; k++)
        put_field(w, lf - 1, 0);
    put_row_end(w);
    return lf != nullptr ? lf : find_byte(c, readable, '\n');
}

namespace {
// An empty row as put_row writes it, fields - 1 commas, CR and LF, once and eight times.
struct EmptyRow {
    size_t size;  // 0: rows of more than seven fields, not taken as a run
    char once[8];
    char eight[64];
};
}  // namespace

static EmptyRow empty_row_of(uint16_t fields)
{
    EmptyRow e = {};
    if (fields == 0 || fields > 7)
        return e;
    e.size = fields + 1u;
    std::memset(e.once, ',', e.size - 2);
    e.once[e.size - 2] = '\r';
    e.once[e.size - 1] = '\n';
    for (size_t k = 0; k < 8; k++)
        std::memcpy(e.eight + k * e.size, e.once, e.size);
    return e;
}

// Whether the 16 bytes at p are eight empty rows, NUL LF each.
static bool eight_empty(const char* p)
{
    // NUL LF four times, as eight bytes read in the processor's order.
    const uint64_t four =
        std::endian::native == std::endian::little ? 0x0A000A000A000A00 : 0x000A000A000A000A;
    uint64_t first;
    uint64_t second;
    std::memcpy(&first, p, 8);
    std::memcpy(&second, p + 8, 8);
    return first == four && second == four;
}

// Empty rows (NUL LF) one after the other from at.row on, while the buffer has room
// for them, eight at a time where the text can be read so far. Returns the LF of the
// last one put, with at on the row after it; null when none was put.
static char* put_empty_rows(Place& w, Walk& at, const EmptyRow& e)
{
    char* lf = nullptr;
    for (;;) {
        if (at.rows_left >= 8 && room_for(w, 8 * e.size) && eight_empty(at.row)) {
            copy_short(w.pos, e.eight, 8 * e.size);
            w.pos += 8 * e.size;
            at.row += 16;
            at.rows_left -= 8;
        } else if (at.row[0] == '\0' && at.row[1] == '\n' && room_for(w, e.size)) {
            copy_short(w.pos, e.once, e.size);
            w.pos += e.size;
            at.row += 2;
            at.rows_left -= at.rows_left > 0 ? 1 : 0;
        } else {
            return lf;
        }
        lf = at.row - 1;
    }
}

void out_copy_rows(uint16_t fields)
{
    char* c = table_cursor;
    if (c == nullptr)
        return;  // no table current: reads as empty_table, which has no rows
    const EmptyRow empty = empty_row_of(fields);
    Place w = {out_pos, out_limit};
    Walk at = {c + 1, 0};
    if (c == table_text(table_current))
        at.rows_left = table_current->rows;  // the start mark's LF counts as none
    char* lf = find_byte(at.row, at.row + 1, '\n');
    while (lf[1] != TABLE_END_MARK) {
        at.row = lf + 1;
        if (empty.size != 0 && at.row[0] == '\0' && at.row[1] == '\n') {
            if (char* last = put_empty_rows(w, at, empty)) {
                lf = last;
                continue;
            }
        }
        lf = put_row(w, at, fields);
        at.rows_left -= at.rows_left > 0 ? 1 : 0;
    }
    out_pos = w.pos;
    table_cursor = lf - 1;
}
