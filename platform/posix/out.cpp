#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/out.h"
#include "platform/out_system.h"
#include "platform/posix/locale_name.h"

const int16_t PLAT_STDOUT_HANDLE = STDOUT_FILENO;

// Standard output that is no terminal waits here until a block is full, in blocks of
// its file's st_blksize up to 8192 bytes. The program keeps the buffer itself, so that
// the bytes and their order are the same with every C library, and so that it knows
// what failed.
inline constexpr size_t LARGEST_BLOCK = 8192;
static char waiting[LARGEST_BLOCK];
static size_t waiting_count;
static size_t block;  // 0: nothing waits (a terminal)
static int first_failure;  // errno of the first write of standard output that failed

// A reader that has gone (a pipe closed as `| head` closes it) makes a write fail with
// EPIPE instead of ending the program by SIGPIPE before it can tell its outcome. Every
// program links this file, so ignoring the signal while the program starts covers
// each of them and every write, to standard output as well as to files.
[[maybe_unused]] static const bool pipe_signal_ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Writes all bytes to fd. Returns 0, or the error number of the write that failed. A
// write that makes no progress has found no room.
static int write_all(int fd, const char* bytes, size_t count, size_t* done)
{
    *done = 0;
    while (*done < count) {
        ssize_t put = write(fd, bytes + *done, count - *done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        if (put == 0)
            return ENOSPC;
        *done += static_cast<size_t>(put);
    }
    return 0;
}

static void send(const char* bytes, size_t count)
{
    size_t done;
    int failure = write_all(STDOUT_FILENO, bytes, count, &done);
    if (failure != 0 && first_failure == 0)
        first_failure = failure;
}

static void flush_waiting()
{
    if (waiting_count > 0)
        send(waiting, waiting_count);
    waiting_count = 0;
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
// file starts no slower for it.
bool plat_stdout_prepare()
{
    if (isatty(STDOUT_FILENO))
        return locale_reads_utf8();
    block = LARGEST_BLOCK;
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) == 0 && info.st_blksize > 0 &&
        static_cast<size_t>(info.st_blksize) < block)
        block = static_cast<size_t>(info.st_blksize);
    atexit(flush_waiting);  // a program that returns from main has its output written
    return false;
}

void plat_stdout_put(const char* bytes, size_t count)
{
    if (block == 0) {
        send(bytes, count);
        return;
    }
    while (count > 0) {
        size_t room = block - waiting_count;
        size_t taken = count < room ? count : room;
        std::memcpy(waiting + waiting_count, bytes, taken);
        waiting_count += taken;
        bytes += taken;
        count -= taken;
        if (waiting_count == block)
            flush_waiting();
    }
}

int plat_stdout_flush()
{
    flush_waiting();
    return first_failure;
}

void plat_stderr_write(const char* bytes, size_t count)
{
    size_t done;
    write_all(STDERR_FILENO, bytes, count, &done);
}

// Standard output open for writing only counts: the stand-in for a standard stream
// closed at start is open for reading alone (platform/posix/file.cpp).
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

// As a file's write: no more room, whether the disk, the user's quota or the file
// size limit ran out, is a short count.
int32_t plat_stdout_pass(const void* bytes, uint16_t count, int* error)
{
    flush_waiting();
    size_t done;
    int failure = write_all(STDOUT_FILENO, static_cast<const char*>(bytes), count, &done);
    if (failure != 0 && failure != ENOSPC && failure != EDQUOT && failure != EFBIG) {
        *error = failure;
        return -1;
    }
    return static_cast<int32_t>(done);
}
