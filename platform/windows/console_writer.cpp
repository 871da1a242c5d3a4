#include "platform/windows/console_writer.h"

#include <cstring>

// The bytes are converted a slice at a time, into this buffer. No byte gives more than
// one UTF-16 unit, so a slice always fits. One write of a slice is at most 8 KiB: well
// within the 64 KiB heap that every call of a Windows 7 console shares, which refuses
// a write too large for it with ERROR_NOT_ENOUGH_MEMORY.
inline constexpr size_t SLICE = 4096;
static wchar_t wide[SLICE];

static BOOL write_console(HANDLE console, const wchar_t* text, DWORD count, DWORD* written)
{
    return WriteConsoleW(console, text, count, written, nullptr);
}

// GetConsoleMode asks for read access, which a console opened only for writing (CON,
// as a file to write) lacks; a write of nothing tells such a one from another
// character device (NUL), which takes no console call.
static bool is_console(HANDLE handle)
{
    DWORD mode;
    DWORD written;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    return GetConsoleMode(handle, &mode) ||
           (GetFileType(handle) == FILE_TYPE_CHAR && WriteConsoleW(handle, L"", 0, &written, nullptr));
}

bool plat_console_of(HANDLE handle, Console* console)
{
    if (!is_console(handle))
        return false;
    *console = Console{handle, 0, false, {}, 0, write_console};
    plat_console_read_in(console, GetConsoleOutputCP());
    return true;
}

void plat_console_read_in(Console* console, UINT code_page)
{
    CPINFO info;
    console->code_page = code_page;
    console->double_byte = code_page != CP_UTF8 && GetCPInfo(code_page, &info) && info.MaxCharSize == 2;
    console->held_count = 0;
}

static bool continues_utf8(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes of the UTF-8 character that lead begins; 1 for a byte that begins none.
static size_t utf8_length(char lead)
{
    auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xC2 && byte <= 0xDF)
        return 2;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 3;
    if (byte >= 0xF0 && byte <= 0xF4)
        return 4;
    return 1;
}

// How many bytes the character at bytes[0] takes, of the left there are: more than
// left when they end inside it. A UTF-8 sequence that a byte breaks off before its end
// is taken as far as it goes, and converts to what the console shows for it. Any other
// code page of more than two bytes a character (54936) is read a byte at a time here,
// and a character may then be cut between two slices.
static size_t character_length(const Console& console, const char* bytes, size_t left)
{
    if (console.code_page == CP_UTF8) {
        size_t wanted = utf8_length(bytes[0]);
        size_t length = 1;
        while (length < wanted && length < left && continues_utf8(bytes[length]))
            length++;
        return length < wanted && length == left ? wanted : length;
    }
    if (console.double_byte && IsDBCSLeadByteEx(console.code_page, static_cast<BYTE>(bytes[0])))
        return 2;
    return 1;
}

// Writes bytes of whole characters, at most SLICE of them, as UTF-16.
static DWORD put_characters(const Console& console, const char* bytes, size_t count)
{
    int units = MultiByteToWideChar(console.code_page, 0, bytes, static_cast<int>(count), wide, SLICE);
    if (units <= 0)
        return GetLastError();
    DWORD sent = 0;
    while (sent < static_cast<DWORD>(units)) {
        DWORD written = 0;
        if (!console.put(console.handle, wide + sent, static_cast<DWORD>(units) - sent, &written))
            return GetLastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        sent += written;
    }
    return 0;
}

// The character held from the last write, completed with the first bytes of this one
// where they continue it, and written; or held on when these bytes end before it does.
// Returns the error code of a failed write, and in *next the first byte not taken.
static DWORD put_held(Console* console, const char* bytes, const char* end, const char** next)
{
    char first[sizeof console->held];
    size_t have = console->held_count;
    std::memcpy(first, console->held, have);
    size_t wanted = character_length(*console, first, have);
    *next = bytes;
    while (have < wanted && *next < end && (console->double_byte || continues_utf8(**next)))
        first[have++] = *(*next)++;
    console->held_count = 0;
    if (have < wanted && *next == end) {
        std::memcpy(console->held, first, have);
        console->held_count = static_cast<uint8_t>(have);
        return 0;
    }
    return put_characters(*console, first, have);
}

DWORD plat_console_write(Console* console, const char* bytes, size_t count, size_t* done)
{
    const char* end = bytes + count;
    const char* next = bytes;
    *done = 0;
    if (console->held_count > 0) {
        DWORD failure = put_held(console, bytes, end, &next);
        if (failure != 0)
            return failure;
        *done = static_cast<size_t>(next - bytes);
    }
    while (next < end) {
        const char* slice_end = next;
        bool cut = false;
        while (slice_end < end) {
            size_t length = character_length(*console, slice_end, static_cast<size_t>(end - slice_end));
            cut = length > static_cast<size_t>(end - slice_end);
            if (cut || static_cast<size_t>(slice_end - next) + length > SLICE)
                break;
            slice_end += length;
        }
        if (slice_end > next) {
            DWORD failure = put_characters(*console, next, static_cast<size_t>(slice_end - next));
            if (failure != 0)
                return failure;
        }
        next = slice_end;
        if (cut) {
            console->held_count = static_cast<uint8_t>(end - next);
            std::memcpy(console->held, next, console->held_count);
            next = end;
        }
        *done = static_cast<size_t>(next - bytes);
    }
    return 0;
}
