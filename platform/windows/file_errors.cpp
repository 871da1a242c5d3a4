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
    default:
        return PLAT_ERROR_OTHER;
    }
}
