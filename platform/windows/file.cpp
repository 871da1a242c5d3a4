#include "platform/file.h"

#include <cstdlib>
#include <fcntl.h>
#include <windows.h>

#include "platform/windows/console_writer.h"
#include "platform/windows/names.h"

// The open flags of the C runtime, the Windows form of the DOS ones.
const int PLAT_READ_ONLY = O_RDONLY;
const int PLAT_WRITE_ONLY = O_WRONLY;
const int PLAT_READ_WRITE = O_RDWR;
const int PLAT_CREATE = O_CREAT;
const int PLAT_TRUNCATE = O_TRUNC;

// A handle is an index into this table; a free place holds INVALID_HANDLE_VALUE.
// Its size is the number of files a program may hold open at once, as DOS's FILES=.
inline constexpr int16_t HANDLE_LIMIT = 32;
static HANDLE handles[HANDLE_LIMIT];
// A file opened for writing on the console (CON, CONOUT$) is written as standard
// output is there (platform/windows/console_writer.h); null handle: not a console.
static Console consoles[HANDLE_LIMIT];
static bool handles_ready;
static int last_error;  // the system error code of the last failed call

static int16_t fail(DWORD code)
{
    last_error = static_cast<int>(code);
    return -1;
}

static void prepare()
{
    if (handles_ready)
        return;
    handles_ready = true;
    for (HANDLE& handle : handles)
        handle = INVALID_HANDLE_VALUE;
}

static HANDLE handle_of(int16_t handle)
{
    prepare();
    return handle >= 0 && handle < HANDLE_LIMIT ? handles[handle] : INVALID_HANDLE_VALUE;
}

static DWORD creation_of(int mode)
{
    if ((mode & PLAT_CREATE) != 0)
        return (mode & PLAT_TRUNCATE) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    return (mode & PLAT_TRUNCATE) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

static DWORD access_of(int mode)
{
    if ((mode & PLAT_READ_WRITE) != 0)
        return GENERIC_READ | GENERIC_WRITE;
    return (mode & PLAT_WRITE_ONLY) != 0 ? GENERIC_WRITE : GENERIC_READ;
}

int16_t plat_open(const char* name, int mode, int permission)
{
    prepare();
    int16_t free_place = 0;
    while (free_place < HANDLE_LIMIT && handles[free_place] != INVALID_HANDLE_VALUE)
        free_place++;
    if (free_place == HANDLE_LIMIT)
        return fail(ERROR_TOO_MANY_OPEN_FILES);
    // A created file without the owner's write permission is made read-only.
    DWORD attributes = (permission & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    // Opened by the name as typed, never by its shown form (platform/windows/names.h).
    wchar_t* system_name = plat_system_name(name);
    if (system_name == nullptr)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    HANDLE file = CreateFileW(system_name, access_of(mode), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              creation_of(mode), attributes, nullptr);
    DWORD code = GetLastError();
    std::free(system_name);
    if (file == INVALID_HANDLE_VALUE)
        return fail(code);
    // Windows opens no directory as a file; should one come back all the same, it is
    // refused as DOS refused it.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return fail(ERROR_ACCESS_DENIED);
    }
    handles[free_place] = file;
    if ((access_of(mode) & GENERIC_WRITE) == 0 || !plat_console_of(file, &consoles[free_place]))
        consoles[free_place].handle = nullptr;
    return free_place;
}

int32_t plat_read(int16_t handle, void* buffer, uint16_t count)
{
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE)
        return fail(ERROR_INVALID_HANDLE);
    char* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!ReadFile(file, bytes + done, count - done, &got, nullptr)) {
            DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF)
                break;  // the writer has gone: the end of the data
            return fail(code);
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<int32_t>(done);
}

int32_t plat_write(int16_t handle, const void* buffer, uint16_t count)
{
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE)
        return fail(ERROR_INVALID_HANDLE);
    const char* bytes = static_cast<const char*>(buffer);
    if (consoles[handle].handle != nullptr) {
        size_t taken;
        DWORD code = plat_console_write(&consoles[handle], bytes, count, &taken);
        return code == 0 ? static_cast<int32_t>(taken) : fail(code);
    }
    DWORD done = 0;
    while (done < count) {
        DWORD put = 0;
        if (!WriteFile(file, bytes + done, count - done, &put, nullptr)) {
            DWORD code = GetLastError();
            // No more room: a short count, as file access expects it of a full disk.
            if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
                break;
            return fail(code);
        }
        if (put == 0)
            break;
        done += put;
    }
    return static_cast<int32_t>(done);
}

int32_t plat_close(int16_t handle)
{
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE)
        return fail(ERROR_INVALID_HANDLE);
    handles[handle] = INVALID_HANDLE_VALUE;
    return CloseHandle(file) ? 0 : fail(GetLastError());
}

int64_t plat_length(int16_t handle)
{
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE)
        return fail(ERROR_INVALID_HANDLE);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return fail(GetLastError());
    return size.QuadPart;
}

bool plat_exists(const char* name)
{
    wchar_t* system_name = plat_system_name(name);
    bool exists = system_name != nullptr && GetFileAttributesW(system_name) != INVALID_FILE_ATTRIBUTES;
    std::free(system_name);
    return exists;
}

int plat_errno()
{
    return last_error;
}

void plat_set_errno(int number)
{
    last_error = number;
}
