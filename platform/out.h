// Standard output and process exit: the only place where bytes leave a program.
// Output is unbuffered when standard output is a terminal, so that a partial line
// (a progress bar, a "\r" or "\b \b" step) shows at once; otherwise it is buffered
// and flushed at exit.
//
// Each piece of output says whose bytes it is. The programs' own texts are code page
// 866; on a terminal that reads UTF-8 they go out in UTF-8, everywhere else (pipes,
// files, any other terminal) as their code page 866 bytes. The user's bytes always go
// out exactly as given. The choice is made once, before the first byte is written.
#pragma once

#include <cstddef>
#include <cstdint>

enum StdoutKind : uint8_t {
    TEXT_OWN,  // a text of the programs' own, in code page 866
    TEXT_USER,  // the user's bytes: arguments, file names, table fields, expressions
};

void plat_stdout_write(const char* bytes, size_t count, StdoutKind kind);
[[noreturn]] void plat_exit(int code);
