#include "table/copy.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "table/cursor.h"
#include "table/table.h"
#include "table/writer.h"

namespace {
// An empty row as the plain loop writes it, fields - 1 commas, CR and LF, once and
// eight times.
struct EmptyRow {
    size_t size;  // 0: rows of no field or of more than seven, not taken as a run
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

static bool is_empty_row(const char* row)
{
    return row[0] == '\0' && row[1] == '\n';
}

// Copies n bytes, 2 to 64, in stores that may overlap and without a call, which would
// cost more than the copy itself: no byte outside the two ranges is read or written.
static void copy_small(char* to, const char* from, size_t n)
{
    if (n >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
        if (n > 32) {
            std::memcpy(to + 16, from + 16, 16);
            std::memcpy(to + n - 32, from + n - 32, 16);
        }
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    }
}

// The empty rows from the one the cursor stands on, while the writer's buffer has room
// for them: each as the plain loop writes it, eight at a time while eight more rows
// are known to follow (each takes two bytes and the end mark comes after them, so
// their 16 bytes can be read). Leaves the cursor on the last one's row end, as its
// fields' reading does, and counts the rows in rows_left; false when none was put.
static bool put_empty_rows(const EmptyRow& e, size_t& rows_left)
{
    if (!out_has_room(e.size))
        return false;
    char* pos = out_pos;  // no flush comes while the rows go in, so the limit stays
    const size_t room = static_cast<size_t>(out_limit - pos);
    char* const end = pos + room;
    char* row = table_cursor;
    for (;;) {
        size_t left = static_cast<size_t>(end - pos);
        if (rows_left >= 8 && left > 8 * e.size && eight_empty(row)) {
            copy_small(pos, e.eight, 8 * e.size);
            pos += 8 * e.size;
            row += 16;
            rows_left -= 8;
        } else if (is_empty_row(row) && left > e.size) {
            copy_small(pos, e.once, e.size);
            pos += e.size;
            row += 2;
            rows_left -= rows_left > 0 ? 1 : 0;
        } else {
            break;
        }
    }
    if (pos == out_pos)
        return false;
    out_pos = pos;
    table_cursor = row - 2;
    return true;
}

void out_copy_rows(uint16_t fields)
{
    if (table_cursor == nullptr)
        return;  // no table current: reads as empty_table, which has no rows
    const EmptyRow empty = empty_row_of(fields);
    // The rows still to come, the one the cursor goes to next among them: known only
    // from the start mark.
    size_t rows_left = table_cursor == table_text(table_current) ? table_current->rows : 0;
    while (table_next_row()) {
        if (empty.size != 0 && put_empty_rows(empty, rows_left))
            continue;
        rows_left -= rows_left > 0 ? 1 : 0;
        for (uint16_t k = 0; k < fields; k++)
            out_field(table_next_field());
        out_end_row();
    }
}
