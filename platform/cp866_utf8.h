// Code page 866 as UTF-8, for showing the programs' own texts on a terminal that reads
// UTF-8. The same on every system: each one's output layer decides whether its
// terminal reads UTF-8 and, if so, writes our texts through here.
#pragma once

#include <cstddef>

// Hands the UTF-8 form of count code page 866 bytes to put, in pieces that hold whole
// characters only. ASCII bytes stay as they are.
void cp866_put_utf8(const char* bytes, size_t count, void (*put)(const char* bytes, size_t count));
