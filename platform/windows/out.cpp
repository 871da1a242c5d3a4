#include "platform/out.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

static bool out_ready;

// Standard output is written in binary, and every LF goes out as CR LF from here, as a
// DOS program's text-mode output did: to the console, and to a pipe or a file as well,
// where a Windows user who redirects the output expects CR LF line ends too.
static void out_prepare()
{
    out_ready = true;
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        setvbuf(stdout, nullptr, _IONBF, 0);
}

void plat_out_write(const char* bytes, size_t count)
{
    if (!out_ready)
        out_prepare();
    // Translated piece by piece, so that an unbuffered console gets whole lines.
    char piece[512];
    size_t used = 0;
    for (size_t i = 0; i < count; i++) {
        if (used + 2 > sizeof piece) {
            fwrite(piece, 1, used, stdout);
            used = 0;
        }
        if (bytes[i] == '\n')
            piece[used++] = '\r';
        piece[used++] = bytes[i];
    }
    if (used > 0)
        fwrite(piece, 1, used, stdout);
}

void plat_exit(int code)
{
    std::exit(code);  // flushes standard output
}
