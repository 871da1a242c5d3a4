#include "platform/file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/write_all.h"

const int PLAT_READ_ONLY = O_RDONLY;
const int PLAT_WRITE_ONLY = O_WRONLY;
const int PLAT_READ_WRITE = O_RDWR;
const int PLAT_CREATE = O_CREAT;
const int PLAT_TRUNCATE = O_TRUNC;

// A stream without a length of its own cannot be read as a file is: a pipe, a FIFO, a
// terminal or another device, and a file that reports a size of 0 whatever it holds,
// as those of /proc and /sys do. Opened for reading, it is read to its end at once into
// a copy, and its length and bytes then answer from the copy as for a regular file of
// those bytes. A copy holds one byte more than the largest 16-bit count: a longer
// stream is read no further, and its length still shows that it is too large.
//
// A pipe or a FIFO gives its bytes only once, so its copy is kept, under its device and
// inode, for the life of the process: a later open of the same pipe reads the copy
// again and does not open the pipe, which for a FIFO would wait for a writer that never
// comes. The copy of any other stream goes with its handle.
struct Copy {
    char* bytes;  // null: free
    uint32_t length;
    bool kept;  // a pipe's or a FIFO's, whose bytes stay
    dev_t device;
    ino_t inode;
    int failure;  // 0, or the error number of the read that failed; then reads and the length fail
};

// A handle whose reads and length come from a copy. Its descriptor holds the handle's
// place: the stream itself, or /dev/null when a kept copy serves a later open.
struct Spool {
    Copy* copy;  // null: free
    uint32_t taken;
    int16_t handle;  // -1: free
};

inline constexpr uint32_t SPOOL_LIMIT = 65536;
inline constexpr int SPOOLS = 4;
static Copy copies[SPOOLS];
static Spool spools[SPOOLS] = {{nullptr, 0, -1}, {nullptr, 0, -1}, {nullptr, 0, -1}, {nullptr, 0, -1}};

// The length of the regular file last opened for reading, as the open's fstat found
// it, for the length query that follows: one fstat per open. -1: none.
static int16_t measured_handle = -1;
static int64_t measured_length = 0;

// A write beyond the file-size limit (ulimit -f) must fail with EFBIG, which reads as a
// full disk, instead of ending the program by SIGXFSZ before it can say a word. Every
// program links this file, so ignoring the signal while the program starts covers
// each of them and every write, to standard output as well as to files.
[[maybe_unused]] static const bool file_size_signal_ignored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;

static Spool* spool_of(int16_t handle)
{
    for (Spool& spool : spools)
        if (spool.copy != nullptr && spool.handle == handle)
            return &spool;
    return nullptr;
}

static Spool* free_spool()
{
    for (Spool& spool : spools)
        if (spool.copy == nullptr)
            return &spool;
    return nullptr;
}

// Leaves in *kept the kept copy of the pipe or FIFO that name stands for, or null. It
// is looked for before the open, which for a FIFO would wait for a writer; while
// nothing is kept, there is nothing to look for, and a regular file costs no extra
// call. False, with errno set, when name cannot be looked up: opened, it might be a
// pipe already read to its end, which would read as empty, or a FIFO that waits for
// good.
static bool find_kept_copy(const char* name, Copy** kept)
{
    *kept = nullptr;
    bool any_kept = false;
    for (const Copy& copy : copies)
        any_kept = any_kept || copy.kept;
    struct stat info;
    if (!any_kept)
        return true;
    if (stat(name, &info) != 0)
        return false;
    for (Copy& copy : copies)
        if (copy.kept && S_ISFIFO(info.st_mode) && copy.device == info.st_dev && copy.inode == info.st_ino)
            *kept = &copy;
    return true;
}

static ssize_t read_fully(int fd, char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t got = read(fd, buffer + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Reads the stream behind fd, described by info, into a free copy that fd then reads
// from; false (errno set) when it cannot.
static bool spool_stream(int fd, const struct stat& info)
{
    Spool* spool = free_spool();
    Copy* copy = nullptr;
    for (Copy& free_one : copies)
        if (free_one.bytes == nullptr && copy == nullptr)
            copy = &free_one;
    if (spool == nullptr || copy == nullptr) {
        errno = EMFILE;
        return false;
    }
    char* bytes = static_cast<char*>(std::malloc(SPOOL_LIMIT));
    if (bytes == nullptr) {
        errno = ENOMEM;
        return false;
    }
    // A read that fails is the read's failure, not the open's: the stream's length and
    // reads then fail with it, as those of a file that reports its size would.
    ssize_t got = read_fully(fd, bytes, SPOOL_LIMIT);
    int failure = got < 0 ? errno : 0;
    *copy = Copy{bytes,
                 got < 0 ? 0 : static_cast<uint32_t>(got),
                 S_ISFIFO(info.st_mode) && got >= 0,
                 info.st_dev,
                 info.st_ino,
                 failure};
    *spool = Spool{copy, 0, static_cast<int16_t>(fd)};
    return true;
}

static int16_t refuse(int fd, int number)
{
    close(fd);
    errno = number;
    return -1;
}

// A file must never take the place of a standard stream closed at start: the
// console's messages would then land in it. It moves above them, and the stream stays
// closed, so that a name of it (/dev/stdin, /dev/fd/1) is a missing file. At the
// open-file limit Linux refuses the move with EINVAL: there are too many open files.
static int above_standard_streams(int fd)
{
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno == EINVAL ? EMFILE : errno;
    close(fd);
    errno = saved;
    return moved;
}

// Opens a descriptor that can serve as a handle: above the standard streams and
// within 16 bits. Returns it or -1.
static int open_descriptor(const char* name, int mode, int permission)
{
    // openat: musl's open follows an O_CLOEXEC open with a call of fcntl of its own,
    // for kernels older than 2.6.23; colmerge2 opens file 2 once per row.
    int fd = openat(AT_FDCWD, name, mode | O_CLOEXEC, static_cast<mode_t>(permission));
    if (fd >= 0 && fd <= STDERR_FILENO)
        fd = above_standard_streams(fd);
    // Handles are 16-bit: a larger descriptor must not come back as another one.
    if (fd > INT16_MAX)
        return refuse(fd, EMFILE);
    return fd;
}

// A later open of a pipe or FIFO already read: a handle of its own, which reads the
// kept copy from its start.
static int16_t open_kept(Copy* copy)
{
    Spool* spool = free_spool();
    if (spool == nullptr) {
        errno = EMFILE;
        return -1;
    }
    int fd = open_descriptor("/dev/null", O_RDONLY, 0);
    if (fd < 0)
        return -1;
    *spool = Spool{copy, 0, static_cast<int16_t>(fd)};
    return static_cast<int16_t>(fd);
}

int16_t plat_open(const char* name, int mode, int permission)
{
    bool reading = (mode & O_ACCMODE) == O_RDONLY;
    Copy* kept = nullptr;
    if (reading && !find_kept_copy(name, &kept))
        return -1;
    if (kept != nullptr)
        return open_kept(kept);
    int fd = open_descriptor(name, mode, permission);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0)
        return refuse(fd, errno);
    if (S_ISDIR(info.st_mode))
        return refuse(fd, EISDIR);
    bool no_length = !S_ISREG(info.st_mode) || info.st_size == 0;
    if (reading && no_length && !spool_stream(fd, info))
        return refuse(fd, errno);
    if (reading && !no_length) {
        measured_handle = static_cast<int16_t>(fd);
        measured_length = static_cast<int64_t>(info.st_size);
    }
    return static_cast<int16_t>(fd);
}

int32_t plat_read(int16_t handle, void* buffer, uint16_t count)
{
    if (Spool* spool = spool_of(handle)) {
        if (spool->copy->failure != 0) {
            errno = spool->copy->failure;
            return -1;
        }
        uint32_t left = spool->copy->length - spool->taken;
        uint32_t given = left < count ? left : count;
        std::memcpy(buffer, spool->copy->bytes + spool->taken, given);
        spool->taken += given;
        return static_cast<int32_t>(given);
    }
    return static_cast<int32_t>(read_fully(handle, static_cast<char*>(buffer), count));
}

int32_t plat_write(int16_t handle, const void* buffer, uint16_t count)
{
    size_t done;
    int failure = posix_write_all(handle, static_cast<const char*>(buffer), count, &done);
    // No more room: a short count, as file access expects it of a full disk.
    if (failure != 0 && !posix_no_room(failure)) {
        errno = failure;
        return -1;
    }
    return static_cast<int32_t>(done);
}

int32_t plat_close(int16_t handle)
{
    if (handle == measured_handle)
        measured_handle = -1;
    if (Spool* spool = spool_of(handle)) {
        if (!spool->copy->kept) {
            std::free(spool->copy->bytes);
            *spool->copy = Copy{};
        }
        *spool = Spool{nullptr, 0, -1};
    }
    return close(handle) == 0 ? 0 : -1;
}

int64_t plat_length(int16_t handle)
{
    if (Spool* spool = spool_of(handle)) {
        if (spool->copy->failure != 0) {
            errno = spool->copy->failure;
            return -1;
        }
        return spool->copy->length;
    }
    if (handle == measured_handle)
        return measured_length;
    struct stat info;
    if (fstat(handle, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool plat_exists(const char* name)
{
    struct stat info;
    return stat(name, &info) == 0;
}

int plat_errno()
{
    return errno;
}

void plat_set_errno(int number)
{
    errno = number;
}
