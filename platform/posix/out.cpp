#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/out_system.h"
#include "platform/posix/locale_name.h"

// Whether the terminal's locale reads UTF-8. The C library knows the locales installed
// and the character set of each; it is only asked, and the program goes on in the C
// locale it started in, so nothing else changes with the terminal. musl is not asked,
// as it calls any locale UTF-8: the locale's name tells.
static bool locale_reads_utf8()
{
#if !BATCHKIT_MUSL
    bool utf8 = setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setlocale(LC_CTYPE, "C");
    return utf8;
#else
    const char* name = locale_ctype_name();
    return name != nullptr && locale_name_says_utf8(name);
#endif
}

// Standard output that is no terminal is buffered in full from its first byte, in
// blocks of its file's st_blksize up to 8192 bytes, as glibc does by itself. musl would
// write the first line at once and the rest in pieces of a kilobyte, so that the bytes
// a program also writes to /dev/stdout, a file of its own, would land in another order.
static void buffer_in_blocks()
{
#if BATCHKIT_MUSL
    static char buffer[8192];
    size_t size = sizeof buffer;
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) == 0 && info.st_blksize > 0 &&
        static_cast<size_t>(info.st_blksize) < size)
        size = static_cast<size_t>(info.st_blksize);
    setvbuf(stdout, buffer, _IOFBF, size);
#endif
}

// The locale is asked only for a terminal, so that a program writing to a pipe or a
// file starts no slower for it.
bool plat_out_prepare()
{
    if (!isatty(STDOUT_FILENO)) {
        buffer_in_blocks();
        return false;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    return locale_reads_utf8();
}

void plat_out_put(const char* bytes, size_t count)
{
    fwrite(bytes, 1, count, stdout);
}
