#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

#include "platform/out_system.h"

// Whether the terminal's locale reads UTF-8. The locale is only asked: the program
// goes on in the C locale it started in, so nothing else changes with the terminal.
static bool locale_reads_utf8()
{
    bool utf8 = setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setlocale(LC_CTYPE, "C");
    return utf8;
}

// The locale is asked only for a terminal, so that a program writing to a pipe or a
// file starts no slower for it.
bool plat_out_prepare()
{
    if (!isatty(STDOUT_FILENO))
        return false;
    setvbuf(stdout, nullptr, _IONBF, 0);
    return locale_reads_utf8();
}

void plat_out_put(const char* bytes, size_t count)
{
    fwrite(bytes, 1, count, stdout);
}
