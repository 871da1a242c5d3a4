// The console writer (platform/windows/console_writer.h) against a stand-in for the
// console that answers as a Windows 7 console does: a write reports the characters it
// took, never the bytes they were made of, and a write too large for the console's
// 64 KiB heap fails. Every text must reach the screen once, whole and in order, in
// every code page, however the bytes are cut into writes and however little the
// console takes a call; and every byte counts as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/windows/console_writer.h"
#include "tests/support/utf8_files.h"

namespace {

// Windows 7 refused larger writes with ERROR_NOT_ENOUGH_MEMORY; the heap they come
// from is shared by every call, so the size that fails was never fixed, and this is
// below any that was seen to pass.
constexpr DWORD HEAP_LIMIT = 26000;

struct StandIn {
    std::wstring screen;  // every unit taken, in order
    DWORD room = HEAP_LIMIT;  // the most units one call takes
    bool broken = false;  // every write fails, as on a console that has gone
    DWORD largest = 0;  // the largest write asked for
};
StandIn stand_in;

BOOL stand_in_put(HANDLE, const wchar_t* text, DWORD count, DWORD* written)
{
    stand_in.largest = std::max(stand_in.largest, count);
    *written = 0;
    if (stand_in.broken || count > HEAP_LIMIT) {
        SetLastError(stand_in.broken ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *written = std::min(count, stand_in.room);
    stand_in.screen.append(text, *written);
    return TRUE;
}

Console stand_in_console(UINT code_page, DWORD room)
{
    stand_in = StandIn{};
    stand_in.room = room;
    Console console{reinterpret_cast<HANDLE>(1), 0, false, {}, 0, stand_in_put};
    plat_console_read_in(&console, code_page);
    return console;
}

std::string repeated(const std::string& text, size_t times)
{
    std::string result;
    for (size_t i = 0; i < times; i++)
        result += text;
    return result;
}

}  // namespace

TEST(ConsoleWriter, EveryTextReachesTheScreenOnce)
{
    struct Case {
        const char* what;
        UINT code_page;
        std::vector<std::string> writes;  // the bytes, as they are handed over
        std::string screen;  // what the console shows, in UTF-8
        DWORD room = HEAP_LIMIT;
    };
    const std::string long_line = repeated("Секундомер ", 6000);  // 66000 UTF-16 units
    const std::string long_866 = repeated("\x91\xA5\xAA\xE3\xAD\xA4\xAE\xAC\xA5\xE0 ", 6000);
    const Case cases[] = {
        {"a Russian line in UTF-8", CP_UTF8, {"Имя программы: C:\\x\r\n"}, "Имя программы: C:\\x\r\n"},
        {"the same in code page 866",
         866,
         {"\x88\xAC\xEF \xAF\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB: C:\\x\r\n"},
         "Имя программы: C:\\x\r\n"},
        {"code page 866 bytes on a console of 437", 437, {"\x8F\xE0\xA8\xA2\xA5\xE2"}, "Åα¿óÑΓ"},
        {"ASCII",
         CP_UTF8,
         {"Timer        ooo..", "\r", "Timer        oooo."},
         "Timer        ooo..\rTimer        oooo."},
        {"a counter blanked in place",
         CP_UTF8,
         {"Секундомер: ", "3", "\b \b", "4", "\b \b", "\r\n"},
         "Секундомер: 3\b \b4\b \b\r\n"},
        {"a letter cut between two writes", CP_UTF8, {"Пр\xD0", "\xB8вет"}, "Привет"},
        {"four bytes cut after one", CP_UTF8, {"\xF0", "\x9D\x84\x9E!"}, "𝄞!"},
        {"four bytes cut after two", CP_UTF8, {"a\xF0\x9D", "\x84\x9E"}, "a𝄞"},
        {"four bytes in three writes", CP_UTF8, {"\xF0\x9D", "\x84", "\x9E"}, "𝄞"},
        {"a cut letter that does not go on",
         CP_UTF8,
         {"a\xD0", "b"},
         "a\xEF\xBF\xBD"
         "b"},
        {"a byte that begins nothing",
         CP_UTF8,
         {"a\x80"
          "b"},
         "a\xEF\xBF\xBD"
         "b"},
        {"a double-byte character cut after its lead byte",
         932,
         {"a\x82", "\xA0"
                   "b"},
         "aあb"},
        {"a double-byte character whole", 932, {"\x82\xA0\x82\xA2"}, "あい"},
        {"a line larger than the console's heap, in UTF-8",
         CP_UTF8,
         {long_line + "\r\n"},
         long_line + "\r\n"},
        {"the same in code page 866", 866, {long_866}, long_line},
        {"a console that takes seven units a call",
         CP_UTF8,
         {long_line.substr(0, 3000)},
         long_line.substr(0, 3000),
         7},
        {"a surrogate pair split by the console", CP_UTF8, {"𝄞𝄞𝄞"}, "𝄞𝄞𝄞", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Console console = stand_in_console(c.code_page, c.room);
        for (const std::string& bytes : c.writes) {
            size_t done = 0;
            EXPECT_EQ(plat_console_write(&console, bytes.data(), bytes.size(), &done), 0u);
            EXPECT_EQ(done, bytes.size());
        }
        EXPECT_EQ(stand_in.screen, utf16_of(c.screen));
        EXPECT_LE(stand_in.largest, HEAP_LIMIT);
    }
}

// A console that fails: the error comes back, and the bytes before the failed write
// are all that count as written.
TEST(ConsoleWriter, AFailedWriteIsReported)
{
    Console console = stand_in_console(CP_UTF8, HEAP_LIMIT);
    stand_in.broken = true;
    size_t done = 1;
    EXPECT_EQ(plat_console_write(&console, "abc", 3, &done), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(stand_in.screen, L"");
}

// Only a console is one: a pipe, a file and NUL are written as bytes.
TEST(ConsoleWriter, APipeOrAFileIsNoConsole)
{
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    Console console{};
    EXPECT_FALSE(plat_console_of(write_end, &console));
    CloseHandle(read_end);
    CloseHandle(write_end);

    char directory[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    ASSERT_NE(GetTempPathA(sizeof directory, directory), 0u);
    ASSERT_NE(GetTempFileNameA(directory, "bk", 0, name), 0u);
    HANDLE file =
        CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(plat_console_of(file, &console));
    CloseHandle(file);
    DeleteFileA(name);
    HANDLE nothing = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nothing, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(plat_console_of(nothing, &console));
    CloseHandle(nothing);
    EXPECT_FALSE(plat_console_of(nullptr, &console));
    EXPECT_FALSE(plat_console_of(INVALID_HANDLE_VALUE, &console));
}
