#include <cstdlib>
#include <windows.h>

#include "platform/out.h"
#include "platform/out_system.h"
#include "platform/windows/console_writer.h"
#include "platform/windows/names.h"

// No handle of the file table (platform/windows/file.cpp) comes near this number.
const int16_t PLAT_STDOUT_HANDLE = INT16_MAX;
const bool PLAT_LF_AS_CR_LF = true;

// Standard output is written in binary, and every LF goes out as CR LF, as a DOS
// program's text-mode output did: to the console, and to a pipe or a file as well,
// where a Windows user who redirects the output expects CR LF line ends too. A console
// whose output code page is UTF-8 (chcp 65001) shows our texts in UTF-8; any other
// console, and every pipe or file, gets their code page 866 bytes.
//
// Into a pipe or a file the bytes wait in blocks of BLOCK bytes; on the console
// nothing waits, and the bytes go out as the characters they are in the console's
// code page (platform/windows/console_writer.h).
inline constexpr size_t BLOCK = 4096;
static HANDLE out_handle;  // standard output; null or invalid when there is none
static Console out_console;
static bool out_on_console;
static Console err_console;
static bool err_on_console;
static bool err_ready;

// Writes all bytes to handle. Returns 0, or the error code of the write that failed;
// done tells how many went out. A write to a file that makes no progress has found no
// room. A pipe that the parent left in PIPE_NOWAIT mode takes only what fits (wine:
// only a write that fits whole) and nothing while it is full: its mode belongs to
// every process that shares it, so it is not changed; smaller writes are tried until
// one fits, and with one byte the reader is waited for, a millisecond at a time, as
// nothing tells when such a pipe has room. The bytes and their order are those of a
// blocking write.
static DWORD write_all(HANDLE handle, const char* bytes, size_t count, size_t* done)
{
    *done = 0;
    DWORD largest = MAXDWORD;  // the largest part tried next
    while (*done < count) {
        DWORD put = 0;
        size_t left = count - *done;
        DWORD part = left < largest ? static_cast<DWORD>(left) : largest;
        if (!WriteFile(handle, bytes + *done, part, &put, nullptr))
            return GetLastError();
        if (put == 0 && GetFileType(handle) != FILE_TYPE_PIPE)
            return ERROR_DISK_FULL;
        if (put == 0 && part > 1)
            largest = part / 2;
        else if (put == 0)
            Sleep(1);
        else
            largest = MAXDWORD;
        *done += put;
    }
    return 0;
}

int plat_stdout_send(const char* bytes, size_t count, size_t* done)
{
    if (out_on_console)
        return static_cast<int>(plat_console_write(&out_console, bytes, count, done));
    return static_cast<int>(write_all(out_handle, bytes, count, done));
}

StdoutForm plat_stdout_prepare()
{
    out_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    out_on_console = plat_console_of(out_handle, &out_console);
    return {out_on_console && out_console.code_page == CP_UTF8, out_on_console ? 0 : BLOCK};
}

void plat_stderr_send(const char* bytes, size_t count)
{
    HANDLE err_handle = GetStdHandle(STD_ERROR_HANDLE);
    if (!err_ready) {
        err_ready = true;
        err_on_console = plat_console_of(err_handle, &err_console);
    }
    size_t done;
    if (err_on_console)
        plat_console_write(&err_console, bytes, count, &done);
    else
        write_all(err_handle, bytes, count, &done);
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

bool plat_stdout_no_room(int error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}
