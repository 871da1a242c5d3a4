// The current table and its cursor: the table tools select one table and walk it row by
// row and field by field through its parsed text. A parked slot lets table_swap put the
// current table aside with its cursor, so that two tables can be walked in alternation.
// Selecting while a table is current, or closing when none is, is "Open/close mismatch".
// Without a current table the cursor operations read as on empty_table.
#pragma once

#include <cstdint>

#include "table/table.h"

extern Table* table_current;  // null when no table is current
extern char* table_cursor;  // into the current table's text; null when none is current
extern Table& empty_table;  // no rows, widest 0; selected in place of a null table

// The parked slot; only table_swap touches it.
extern Table* parked_table;
extern char* parked_cursor;

// Makes table (empty_table for null) current with the cursor on its start mark.
Table* table_select(Table* table);
// Makes table current as table_select does, with the cursor on place: a place that
// table_place gave while the same table was current. A null place is the start mark.
Table* table_select_at(Table* table, char* place);
// Where the cursor stands, for a later table_select_at of the same table.
char* table_place();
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

// For a file read again and again while its bytes mostly stay the same: loads name as
// table_open does, with every step and message of table_load, but when the bytes read
// are those of the previous table_reopen, the parse made of them then is selected again
// with the cursor on place, a place in it that table_place gave; returns 1. Otherwise
// the new parse is selected with the cursor on its start mark: 0; -1 when the load
// failed, leaving empty_table current. The parse stays with this module, not with the
// cursor: table_close leaves it, and table_reopen_end frees it.
int16_t table_reopen(const char* name, char* place);
void table_reopen_end();
