// Standard output and process exit: the only place where bytes leave a program.
// Output is unbuffered when standard output is a terminal, so that a partial line
// (a progress bar, a "\r" or "\b \b" step) shows at once; otherwise it is buffered
// and flushed at exit.
#pragma once

#include <cstddef>

void plat_out_write(const char* bytes, size_t count);
[[noreturn]] void plat_exit(int code);
