// The table loader: reads a whole table file into one heap block and parses it there
// in a single pass. Commas and line ends become NUL bytes, so that every field is a
// NUL-terminated string inside the block; the row count and the widest row's field
// count are stored in the block's head (table/table.h). Nothing is copied, nothing
// else allocated.
#pragma once

#include <cstdint>

#include "table/table.h"

// When nonzero, the field of this number (from 1) takes the rest of its row unsplit.
// Every table_load and table_parse resets it to 0.
extern uint16_t tail_column;

// Loads and parses a table file; null when it cannot be opened, is larger than 65516
// bytes or finds no heap block (each reported). The caller owns the block and frees
// it with mem_free, or leaves that to table_open and table_close.
Table* table_load(const char* name);

// The two last steps of a load. block asks the heap for the table block of size bytes
// (the file's length and 11), null when the heap has none; table_load takes a new one,
// uncleared. fill, given the open file, its length and that block, reads the bytes
// into the block and parses them there, in table_load; another fill may give back
// another table in the block's place, and then sees to the block itself.
struct TableSteps {
    Table* (*block)(uint32_t size);
    Table* (*fill)(Table* block, int16_t handle, uint16_t length);
};
// table_load with its two last steps chosen by the caller; the steps before them and
// the close after them, with their messages, as in table_load.
Table* table_load_with(const char* name, const TableSteps& steps);

// Parses in place the size bytes that follow the start mark; the block has 3 bytes of
// room behind them. Fills rows and widest, clears owned and tail_column, returns widest.
uint16_t table_parse(Table* table, uint16_t size);
