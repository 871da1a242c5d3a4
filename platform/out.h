// Standard output and process exit: the only place where bytes leave a program.
// Output is unbuffered when standard output is a terminal, so that a partial line
// (a progress bar, a "\r" or "\b \b" step) shows at once; otherwise it waits in a
// buffer of the program's own, written out when full, before a table piece that goes
// to standard output too, and at exit. The bytes are the same whatever the C library.
//
// Each piece of output says whose bytes it is. The programs' own texts are code page
// 866; on a terminal that reads UTF-8 they go out in UTF-8, everywhere else (pipes,
// files, any other terminal) as their code page 866 bytes. The user's bytes always go
// out exactly as given. The choice is made once, before the first byte is written.
//
// A write of standard output that fails loses its bytes and is remembered: the first
// failure's error number stays for plat_stdout_flush(), and the program goes on. A
// reader that has gone is such a failure too, never a signal that ends the program.
#pragma once

#include <cstddef>
#include <cstdint>

enum StdoutKind : uint8_t {
    TEXT_OWN,  // a text of the programs' own, in code page 866
    TEXT_USER,  // the user's bytes: arguments, file names, table fields, expressions
};

void plat_stdout_write(const char* bytes, size_t count, StdoutKind kind);
// Writes out what is still waiting. Returns 0 while every write of standard output
// has gone through, else the system's error number of the first that failed.
int plat_stdout_flush();
// Writes bytes to standard error at once, as they are (on Windows each LF as CR LF);
// a failure there is ignored.
void plat_stderr_write(const char* bytes, size_t count);
// Writes out what is waiting and ends the program with the exit code.
[[noreturn]] void plat_exit(int code);

// An output file that is standard output itself (the same open file, or a name of it
// such as /dev/stdout) is written through standard output: never opened again, never
// truncated, and each piece after the messages made before it.
//
// The file handle that stands for it; no handle of an open file has this number.
extern const int16_t PLAT_STDOUT_HANDLE;
// True when name names the file that standard output is open on for writing.
bool plat_stdout_named(const char* name);
// Writes a piece of an output file through standard output, after the bytes still
// waiting there. Returns the number written, fewer when the disk is full, or -1 with
// the system's error number in *error; a failure here is the file's, not the messages'.
int32_t plat_stdout_pass(const void* bytes, uint16_t count, int* error);
