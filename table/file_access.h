// File access for the table library: open, read, write, close and length over the
// platform's handles, each failure reported on the console in one wording through
// msg_error; an open announced when verbosity is above 0; and, once an error has
// been recorded under keep_going, no further file work except closing.
#pragma once

#include <cstdint>

extern uint16_t missing_ok;  // one-shot: the next failed open of a missing file is not reported

extern const int FILE_MODE_READ;  // the loader's: read-only
extern const int FILE_MODE_WRITE;  // the writer's: write-only, create, truncate

int16_t file_open(const char* name, int mode);
uint16_t file_read(int16_t handle, void* buffer, uint16_t count);
uint16_t file_write(int16_t handle, const void* buffer, uint16_t count);
void file_close(int16_t handle);
int32_t file_length(int16_t handle);
const char* io_error_text();
void report_io_error();
