// The rest of the current table through the writer in one step: for each further row,
// its first fields and a row end. What it writes, in which pieces, and where it leaves
// the cursor are those of the plain loop
//     while (table_next_row()) {
//         for (uint16_t k = 0; k < fields; k++)
//             out_field(table_next_field());
//         out_end_row();
//     }
// which makes two calls a field and stores a byte at a time: here a row is walked in
// place and a field goes into the buffer whole wherever it fits there.
#pragma once

#include <cstdint>

void out_copy_rows(uint16_t fields);
