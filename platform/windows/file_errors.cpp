#include "platform/file.h"

#include <windows.h>

// The system error codes of Windows are those of DOS.
PlatErrorKind plat_error_kind(int number)
{
    switch (number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return PLAT_ERROR_MISSING;
    case ERROR_TOO_MANY_OPEN_FILES:
        return PLAT_ERROR_TOO_MANY;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
        return PLAT_ERROR_DENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
        return PLAT_ERROR_NO_MEMORY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return PLAT_ERROR_DISK_FULL;
    case ERROR_NO_DATA:  // the pipe is being closed: its reader has gone
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:  // a named pipe's server has gone; wine's word for a closed pipe
        return PLAT_ERROR_NO_READER;
    default:
        return PLAT_ERROR_OTHER;
    }
}
