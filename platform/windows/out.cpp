#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/out_system.h"

// Standard output is written in binary, and every LF goes out as CR LF from here, as a
// DOS program's text-mode output did: to the console, and to a pipe or a file as well,
// where a Windows user who redirects the output expects CR LF line ends too. A console
// whose output code page is UTF-8 (chcp 65001) shows our texts in UTF-8; any other
// console, and every pipe or file, gets their code page 866 bytes.
bool plat_stdout_prepare()
{
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        return false;
    setvbuf(stdout, nullptr, _IONBF, 0);
    return GetConsoleOutputCP() == CP_UTF8;
}

// The bytes between line ends pass as they come, so that no UTF-8 character is split
// between two writes to the console.
void plat_stdout_put(const char* bytes, size_t count)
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
