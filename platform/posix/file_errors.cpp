/*
 * Sorts errno values into the kinds that messages tell apart; a number without a case, 0 included,
 * gives PLAT_ERROR_OTHER.
 */
#include "platform/file.h"

#include <cerrno>

PlatErrorKind plat_error_kind(int number)
{
    switch (number) {
    case ENOENT:
        return PLAT_ERROR_MISSING;
    case ENOTDIR:
        return PLAT_ERROR_NOT_DIRECTORY;
    case EMFILE:
    case ENFILE:
        return PLAT_ERROR_TOO_MANY;
    case EACCES:
    case EBADF:
    case EPERM:
    case EISDIR:
    case EROFS:
        return PLAT_ERROR_DENIED;
    case ENOMEM:
        return PLAT_ERROR_NO_MEMORY;
    case ENOSPC:
#ifdef EDQUOT  // this file also numbers the test fakes' errors on Windows, which has none
    case EDQUOT:
#endif
    // A write past the file size limit counts as a full disk, matching the short count plat_write
    // gives for it.
    case EFBIG:
        return PLAT_ERROR_DISK_FULL;
    case EPIPE:
        return PLAT_ERROR_NO_READER;
    default:
        return PLAT_ERROR_OTHER;
    }
}
