#include "platform/out.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp866_utf8.h"
#include "platform/locale_name.h"

static bool out_ready;
static bool own_in_utf8;  // our own texts go out in UTF-8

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

// Decided once, before the first byte. The locale is asked only for a terminal, so
// that a program writing to a pipe or a file starts no slower for it.
static void out_prepare()
{
    out_ready = true;
    if (isatty(STDOUT_FILENO)) {
        setvbuf(stdout, nullptr, _IONBF, 0);
        own_in_utf8 = locale_reads_utf8();
    } else {
        buffer_in_blocks();
    }
}

static void put(const char* bytes, size_t count)
{
    fwrite(bytes, 1, count, stdout);
}

void plat_out_write(const char* bytes, size_t count, OutKind kind)
{
    if (!out_ready)
        out_prepare();
    if (count == 0)
        return;
    if (kind == OUT_OWN && own_in_utf8)
        cp866_put_utf8(bytes, count, put);
    else
        put(bytes, count);
}

void plat_exit(int code)
{
    std::exit(code);  // flushes standard output
}
