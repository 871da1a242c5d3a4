// Bounded text copy and append into fixed buffers, and the decimal text of a 32-bit
// number. Both number operations share one static buffer: each call overwrites the
// text the previous call returned.
#pragma once

#include <cstdint>

// Leaves the first size - 1 bytes of source in dest, always terminated; size 0 writes nothing.
char* text_copy(char* dest, const char* source, uint16_t size);

// Appends to the text in dest so that it never grows beyond size - 1 bytes.
char* text_append(char* dest, const char* source, uint16_t size);

char* long_text(int32_t value);
char* ulong_text(uint32_t value);
