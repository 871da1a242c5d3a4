#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/out.h"
#include "platform/out_system.h"
#include "platform/posix/locale_name.h"
#include "platform/posix/write_all.h"

const int16_t PLAT_STDOUT_HANDLE = STDOUT_FILENO;
const bool PLAT_LF_AS_CR_LF = false;

// A reader that has gone (a pipe closed as `| head` closes it) makes a write fail with
// EPIPE instead of ending the program by SIGPIPE before it can tell its outcome. Every
// program links this file, so ignoring the signal while the program starts covers
// each of them and every write, to standard output as well as to files.
[[maybe_unused]] static const bool pipe_signal_ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

int plat_stdout_send(const char* bytes, size_t count, size_t* done)
{
    return posix_write_all(STDOUT_FILENO, bytes, count, done);
}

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

// The locale is asked only for a terminal, so that a program writing to a pipe or a
// file starts no slower for it. Elsewhere the bytes wait in blocks of the file's
// st_blksize, up to the shared buffer's size.
StdoutForm plat_stdout_prepare()
{
    if (isatty(STDOUT_FILENO))
        return {locale_reads_utf8(), 0};
    struct stat info;
    return {false, fstat(STDOUT_FILENO, &info) == 0 && info.st_blksize > 0
                       ? static_cast<size_t>(info.st_blksize)
                       : SIZE_MAX};
}

void plat_stderr_send(const char* bytes, size_t count)
{
    size_t done;
    posix_write_all(STDERR_FILENO, bytes, count, &done);
}

// Standard output open for writing only counts: one that the parent opened for reading
// alone cannot take the table, which then goes to the file by its name.
bool plat_stdout_named(const char* name)
{
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return false;
    struct stat out;
    struct stat named;
    return fstat(STDOUT_FILENO, &out) == 0 && stat(name, &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}

bool plat_stdout_no_room(int error)
{
    return posix_no_room(error);
}
