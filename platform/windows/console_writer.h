// Bytes written to a console as the characters they stand for. A console's byte
// writes (WriteFile, WriteConsoleA) do not report bytes everywhere: Windows 7 on a
// console set to 65001 reports the characters written, fewer than the bytes of a
// Russian line, and a loop that took that for a short write sent the line's end again.
// So the bytes are read in the console's output code page, as the console itself
// would read them, and written as UTF-16 with the wide call, whose count is of UTF-16
// units on every Windows. What the console shows is the same as for the bytes.
// Used by standard output and standard error, and by a file handle opened on CON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <windows.h>

// The console's wide write, with WriteConsoleW's meaning: *written tells how many
// UTF-16 units it took.
using ConsolePut = BOOL (*)(HANDLE console, const wchar_t* text, DWORD count, DWORD* written);

struct Console {
    HANDLE handle;
    UINT code_page;  // the code page its bytes are read in
    bool double_byte;  // a lead byte and the byte after it make one character (932, 936, ...)
    // The first bytes of a character that the last write ended in, kept for the next.
    char held[4];
    uint8_t held_count;
    ConsolePut put;  // WriteConsoleW, or a test's stand-in
};

// True when handle is a console; *console is then ready for it, read in the console's
// output code page as it is now.
bool plat_console_of(HANDLE handle, Console* console);
// Sets the code page that the console's bytes are read in.
void plat_console_read_in(Console* console, UINT code_page);
// Writes all bytes to the console. Returns 0, or the error code of the write that
// failed; *done tells how many bytes were taken. A character that the bytes end in
// the middle of waits for the rest in the next write.
DWORD plat_console_write(Console* console, const char* bytes, size_t count, size_t* done);
