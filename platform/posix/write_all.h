// The one write loop of the POSIX side: standard output, standard error and the files
// a program writes all go out through it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <unistd.h>

// No more room, whether the disk, the user's quota or the file size limit ran out.
inline bool posix_no_room(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// A descriptor in non-blocking mode that takes nothing now. Linux gives EAGAIN, which
// other systems may spell EWOULDBLOCK.
inline bool posix_takes_nothing_now(int error)
{
#if EAGAIN != EWOULDBLOCK
    if (error == EWOULDBLOCK)
        return true;
#endif
    return error == EAGAIN;
}

// Writes all bytes to fd. Returns 0, or the error number of the write that failed;
// *done tells how many went out. A descriptor that the parent left non-blocking (a pipe
// of a runtime that reads it when it likes) is waited on until it takes more: its mode
// belongs to every process that shares it, so it is not changed, and the bytes and
// their order are those of a blocking run. A write that makes no progress has found
// no room.
inline int posix_write_all(int fd, const char* bytes, size_t count, size_t* done)
{
    *done = 0;
    while (*done < count) {
        ssize_t put = write(fd, bytes + *done, count - *done);
        if (put < 0 && posix_takes_nothing_now(errno)) {
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR)
                return errno;
            continue;
        }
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
