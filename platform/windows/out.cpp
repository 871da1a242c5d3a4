#include "platform/out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/cp866_utf8.h"

static bool out_ready;
static bool own_in_utf8;  // our own texts go out in UTF-8

// Standard output is written in binary, and every LF goes out as CR LF from here, as a
// DOS program's text-mode output did: to the console, and to a pipe or a file as well,
// where a Windows user who redirects the output expects CR LF line ends too. Decided
// once, before the first byte: a console whose output code page is UTF-8 (chcp 65001)
// shows our texts in UTF-8; any other console, and every pipe or file, gets their code
// page 866 bytes.
static void out_prepare()
{
    out_ready = true;
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        setvbuf(stdout, nullptr, _IONBF, 0);
        own_in_utf8 = GetConsoleOutputCP() == CP_UTF8;
    }
}

// The bytes between line ends pass as they come, so that no UTF-8 character is split
// between two writes to the console.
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

void plat_out_write(const char* bytes, size_t count, OutKind kind)
{
    if (!out_ready)
        out_prepare();
    if (count == 0)
        return;
    if (kind == OUT_OWN && own_in_utf8)
        cp866_put_utf8(bytes, count, put_lines);
    else
        put_lines(bytes, count);
}

void plat_exit(int code)
{
    std::exit(code);  // flushes standard output
}
