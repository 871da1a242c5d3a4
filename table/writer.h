// The table writer: produces a table file field by field through one 2048-byte
// buffer, written out in whole pieces of 2048 bytes and the rest at out_close. Each
// field is followed by a comma; a row end turns the comma after the row's last field
// into CR and adds LF. No quotes, no escapes, no end mark.
//
// The same machinery fills a caller's buffer (a memory target) with the text and a
// final NUL, and falls back on a 32-byte scratch buffer of its own whenever no buffer
// is given. One writer per program: opening a second one is "Open/close mismatch".
#pragma once

#include <cstdint>

inline constexpr uint16_t OUT_BUFFER_SIZE = 2048;
inline constexpr uint16_t OUT_SCRATCH_SIZE = 32;

// An open writer is armed (right after out_begin: out_pos at the buffer's end,
// out_limit at its start) or running (out_pos inside the buffer, out_limit at its end).
extern char* out_pos;  // write position; null while the writer is closed
extern char* out_base;  // buffer start of a file target; null for a memory target
extern char* out_limit;  // one past the buffer's last byte while running
extern int16_t out_handle;  // the output file; -1 when its open failed
extern char out_scratch[OUT_SCRATCH_SIZE];

// Creates or empties the table file name and arms the writer on a 2048-byte buffer.
void out_open(const char* name);
// Appends the bytes of text unchanged and a comma; text is copied at once.
void out_field(const char* text);
// Ends the current row: the comma after its last field becomes CR, then LF.
void out_end_row();
// Writes out what is buffered and closes the file, or terminates a memory target's
// text with NUL. Returns 0.
int16_t out_close();

// Arms the writer on buffer (length at least 1) as a memory target, or on out_scratch
// when buffer is null, whatever the length. Returns the buffer armed.
char* out_begin(char* buffer, uint16_t length);
// Turns an armed writer into a running one, writes a file target's full buffer, or
// reports a memory target that has run out of room and goes on in out_scratch.
void out_flush();
// Flushes until there is room for one more byte.
void out_room();
