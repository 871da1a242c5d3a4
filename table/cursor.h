// The current table and its cursor: the table tools select one table and walk it row by
// row and field by field through its parsed text. A parked slot lets table_swap put the
// current table aside with its cursor, so that two tables can be walked in alternation.
// Selecting while a table is current, or closing when none is, is "Open/close mismatch".
// Without a current table the cursor operations read as on empty_table.
#pragma once

#include <cstdint>

#include "table/loader.h"

extern Table* table_current;  // null when no table is current
extern char* table_cursor;  // into the current table's text; null when none is current
extern Table& empty_table;  // no rows, widest 0; selected in place of a null table

// The parked slot; only table_swap touches it.
extern Table* parked_table;
extern char* parked_cursor;

// Makes table (empty_table for null) current with the cursor on its start mark.
Table* table_select(Table* table);
// Loads name and makes it current and owned; -1 when the load failed, leaving
// empty_table current.
int16_t table_open(const char* name);
// Frees the current table when it is owned; no table is current afterwards.
void table_close();
// Moves to the first field of the next row: 1, or 0 when there is none.
int16_t table_next_row();
// The current field, and the cursor on to the next one of the row; at the row end an
// empty string, without moving.
char* table_next_field();
// Exchanges the current table and cursor with the parked ones.
void table_swap();
