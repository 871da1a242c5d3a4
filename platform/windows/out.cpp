#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "platform/out.h"
#include "platform/out_system.h"
#include "platform/windows/names.h"

// No handle of the file table (platform/windows/file.cpp) comes near this number.
const int16_t PLAT_STDOUT_HANDLE = INT16_MAX;

// Standard output is written in binary, and every LF goes out as CR LF from here, as a
// DOS program's text-mode output did: to the console, and to a pipe or a file as well,
// where a Windows user who redirects the output expects CR LF line ends too. A console
// whose output code page is UTF-8 (chcp 65001) shows our texts in UTF-8; any other
// console, and every pipe or file, gets their code page 866 bytes.
//
// Into a pipe or a file the bytes wait in blocks of BLOCK bytes; on the console
// nothing waits.
inline constexpr size_t BLOCK = 4096;
static HANDLE out_handle;  // standard output; null or invalid when there is none

// Writes all bytes to handle. Returns 0, or the error code of the write that failed;
// done tells how many went out. A write that makes no progress has found no room.
static DWORD write_all(HANDLE handle, const char* bytes, size_t count, size_t* done)
{
    *done = 0;
    while (*done < count) {
        DWORD put = 0;
        DWORD part = static_cast<DWORD>(count - *done);
        if (!WriteFile(handle, bytes + *done, part, &put, nullptr))
            return GetLastError();
        if (put == 0)
            return ERROR_DISK_FULL;
        *done += put;
    }
    return 0;
}

int plat_stdout_send(const char* bytes, size_t count, size_t* done)
{
    return static_cast<int>(write_all(out_handle, bytes, count, done));
}

bool plat_stdout_prepare(size_t* block)
{
    out_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    bool on_console = GetConsoleMode(out_handle, &mode) != 0;
    *block = on_console ? 0 : BLOCK;
    return on_console && GetConsoleOutputCP() == CP_UTF8;
}

// The bytes between line ends pass as they come, so that no UTF-8 character is split
// between two writes to the console.
void plat_stdout_put(const char* bytes, size_t count)
{
    const char* end = bytes + count;
    while (bytes < end) {
        const auto* line_end =
            static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
        const char* stop = line_end != nullptr ? line_end : end;
        if (stop > bytes)
            plat_stdout_wait(bytes, static_cast<size_t>(stop - bytes));
        if (line_end == nullptr)
            return;
        plat_stdout_wait("\r\n", 2);
        bytes = line_end + 1;
    }
}

// The line goes out in one write, each LF as CR LF; a longer text is cut.
void plat_stderr_write(const char* bytes, size_t count)
{
    char line[512];
    size_t length = 0;
    for (size_t i = 0; i < count && length + 2 <= sizeof line; i++) {
        if (bytes[i] == '\n')
            line[length++] = '\r';
        line[length++] = bytes[i];
    }
    size_t done;
    write_all(GetStdHandle(STD_ERROR_HANDLE), line, length, &done);
}

// The file that standard output is open on, as the same volume and file index. A
// console or a pipe has none: on the console nothing waits, so a table written to CON
// or CONOUT$ lands in the order made anyway. The name is looked up as the file
// handles open it: by the name as typed (platform/windows/names.h).
bool plat_stdout_named(const char* name)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION out_info;
    if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(out, &out_info))
        return false;
    wchar_t* system_name = plat_system_name(name);
    if (system_name == nullptr)
        return false;
    HANDLE named = CreateFileW(system_name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    std::free(system_name);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION named_info;
    bool same = GetFileInformationByHandle(named, &named_info) &&
                named_info.dwVolumeSerialNumber == out_info.dwVolumeSerialNumber &&
                named_info.nFileIndexHigh == out_info.nFileIndexHigh &&
                named_info.nFileIndexLow == out_info.nFileIndexLow;
    CloseHandle(named);
    return same;
}

// As a file's write: a full disk is a short count. The piece passes as it is: a table
// file's rows already end with CR LF.
int32_t plat_stdout_pass(const void* bytes, uint16_t count, int* error)
{
    plat_stdout_flush_waiting();
    size_t done;
    DWORD failure = write_all(GetStdHandle(STD_OUTPUT_HANDLE), static_cast<const char*>(bytes), count, &done);
    if (failure != 0 && failure != ERROR_DISK_FULL && failure != ERROR_HANDLE_DISK_FULL) {
        *error = static_cast<int>(failure);
        return -1;
    }
    return static_cast<int32_t>(done);
}
