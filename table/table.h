// A loaded table file: one heap block, its head of three 16-bit counts and, behind it,
// the file's text as the loader parsed it in place. The loader makes it, the parser
// fills its text, the cursor and what walks the rows read it.
//
// The parsed text: the start mark NUL LF; every field NUL-terminated; a row ends with
// NUL LF; a field closed by a quote is followed by CR and one more NUL; the end mark
// Ctrl-Z stands after the last row end.
#pragma once

#include <cstdint>

struct Table {
    uint16_t rows;  // number of rows
    uint16_t widest;  // largest number of fields in a row; 1 for a file without rows
    uint16_t owned;  // 0 after loading; 1 once table_open hands the block to the cursor
    // The parsed text follows at once: table_text().
};
static_assert(sizeof(Table) == 6, "the head of a table block is three 16-bit fields");

inline constexpr uint16_t TABLE_LARGEST_FILE = 65516;
inline constexpr uint16_t TABLE_BLOCK_EXTRA = 11;  // head, start mark, 3 bytes of room
inline constexpr char TABLE_END_MARK = 26;  // Ctrl-Z

// The parsed text of a table: the start mark and what follows it.
inline char* table_text(Table* table)
{
    return reinterpret_cast<char*>(table) + sizeof(Table);
}
