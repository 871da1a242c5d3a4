#include "platform/out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

static bool out_ready;

// Standard output is written in binary, and every LF goes out as CR LF from here, as a
// DOS program's text-mode output did: to the console, and to a pipe or a file as well,
// where a Windows user who redirects the output expects CR LF line ends too. Our own
// texts and the user's bytes alike go out as they are.
static void out_prepare()
{
    out_ready = true;
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        setvbuf(stdout, nullptr, _IONBF, 0);
}

// The bytes between line ends pass as they come.
static void put_lines(const char* bytes, size_t count)
{
    const char* end = bytes + count;
    while (bytes < end) {
        const auto* line_end =
            static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
        const char* stop = line_end != nullptr ? line_end : end;
        if (stop > bytes)
            fwrite(bytes, 1, static_cast<size_t>(stop - bytes), stdout);
        if (line_end == nullptr)
            return;
        fwrite("\r\n", 1, 2, stdout);
        bytes = line_end + 1;
    }
}

void plat_out_write(const char* bytes, size_t count, OutKind)
{
    if (!out_ready)
        out_prepare();
    put_lines(bytes, count);
}

void plat_exit(int code)
{
    std::exit(code);  // flushes standard output
}
