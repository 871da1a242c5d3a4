// The rest of the current table through the writer in one step: for each further row,
// its first fields and a row end. What it writes, in which pieces, and where it leaves
// the cursor are those of the plain loop
//     while (table_next_row()) {
//         for (uint16_t k = 0; k < fields; k++)
//             out_field(table_next_field());
//         out_end_row();
//     }
// which it is, but for a run of empty rows: those go into the buffer as the loop would
// write them, eight at a time where it can, where the loop makes two calls a row and
// a field and stores a byte at a time (on a table of empty rows most of colcopy's
// time).
#pragma once

#include <cstdint>

void out_copy_rows(uint16_t fields);
