#include "platform/file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const int PLAT_READ_ONLY = O_RDONLY;
const int PLAT_WRITE_ONLY = O_WRONLY;
const int PLAT_READ_WRITE = O_RDWR;
const int PLAT_CREATE = O_CREAT;
const int PLAT_TRUNCATE = O_TRUNC;

// A pipe, a FIFO or a terminal has no length and cannot be read twice. Opened for
// reading, it is read to its end at once into a spool, so that its length and its
// bytes then answer as for a regular file of those bytes. The spool holds one byte
// more than the largest 16-bit count: a longer stream is read no further, and its
// length still shows that it is too large.
struct Spool {
    int16_t handle;  // -1: free
    char* bytes;
    uint32_t length;
    uint32_t taken;
};

inline constexpr uint32_t SPOOL_LIMIT = 65536;
static Spool spools[4] = {{-1, nullptr, 0, 0}, {-1, nullptr, 0, 0}, {-1, nullptr, 0, 0}, {-1, nullptr, 0, 0}};

static Spool* spool_of(int16_t handle)
{
    for (Spool& spool : spools)
        if (spool.handle == handle && spool.bytes != nullptr)
            return &spool;
    return nullptr;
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

// Reads the stream behind fd into a free spool; false (errno set) when it cannot.
static bool spool_stream(int fd)
{
    Spool* spool = nullptr;
    for (Spool& free_one : spools)
        if (free_one.handle < 0 && spool == nullptr)
            spool = &free_one;
    if (spool == nullptr) {
        errno = EMFILE;
        return false;
    }
    char* bytes = static_cast<char*>(std::malloc(SPOOL_LIMIT));
    if (bytes == nullptr) {
        errno = ENOMEM;
        return false;
    }
    ssize_t got = read_fully(fd, bytes, SPOOL_LIMIT);
    if (got < 0) {
        int number = errno;
        std::free(bytes);
        errno = number;
        return false;
    }
    *spool = Spool{static_cast<int16_t>(fd), bytes, static_cast<uint32_t>(got), 0};
    return true;
}

static int16_t refuse(int fd, int number)
{
    close(fd);
    errno = number;
    return -1;
}

// A file must never take the place of a closed standard stream: the console's
// messages would then land in it. It moves above them, and /dev/null keeps the low
// descriptor taken, so that the messages go nowhere instead.
static int above_standard_streams(int fd)
{
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
        dup2(null_fd, fd);
        close(null_fd);
    } else {
        close(fd);
    }
    errno = saved;
    return moved;
}

int16_t plat_open(const char* name, int mode, int permission)
{
    int fd = open(name, mode | O_CLOEXEC, static_cast<mode_t>(permission));
    if (fd >= 0 && fd <= STDERR_FILENO)
        fd = above_standard_streams(fd);
    if (fd < 0)
        return -1;
    // Handles are 16-bit: a larger descriptor must not come back as another one.
    if (fd > INT16_MAX)
        return refuse(fd, EMFILE);
    struct stat info;
    if (fstat(fd, &info) != 0)
        return refuse(fd, errno);
    if (S_ISDIR(info.st_mode))
        return refuse(fd, EISDIR);
    if (!S_ISREG(info.st_mode) && (mode & O_ACCMODE) == O_RDONLY && !spool_stream(fd))
        return refuse(fd, errno);
    return static_cast<int16_t>(fd);
}

int32_t plat_read(int16_t handle, void* buffer, uint16_t count)
{
    if (Spool* spool = spool_of(handle)) {
        uint32_t left = spool->length - spool->taken;
        uint32_t given = left < count ? left : count;
        std::memcpy(buffer, spool->bytes + spool->taken, given);
        spool->taken += given;
        return static_cast<int32_t>(given);
    }
    return static_cast<int32_t>(read_fully(handle, static_cast<char*>(buffer), count));
}

int32_t plat_write(int16_t handle, const void* buffer, uint16_t count)
{
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t put = write(handle, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        // No more room, whether the disk, the user's quota or the file size limit ran
        // out: a short count, as file access expects it of a full disk.
        if (put < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
            break;
        if (put < 0)
            return -1;
        if (put == 0)
            break;
        done += static_cast<size_t>(put);
    }
    return static_cast<int32_t>(done);
}

int32_t plat_close(int16_t handle)
{
    if (Spool* spool = spool_of(handle)) {
        std::free(spool->bytes);
        *spool = Spool{-1, nullptr, 0, 0};
    }
    return close(handle) == 0 ? 0 : -1;
}

int64_t plat_length(int16_t handle)
{
    if (Spool* spool = spool_of(handle))
        return spool->length;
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
