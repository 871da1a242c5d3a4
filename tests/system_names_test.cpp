// Windows: the name handed to the system's file calls for a name that is not on the
// command line. A name is read in the shown code page (the OEM one here, where standard
// output is a pipe); a path that is MAX_PATH characters or longer once made full goes
// in its long form (\\?\), tidied first, since the long form is not tidied; any other
// name goes as typed. Wine opens long paths even without the long form, so only this
// test shows that Windows gets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

#include "console/cp866.h"
#include "platform/windows/names.h"
#include "tests/support/run_program.h"

static std::wstring system_name(const std::string& name)
{
    wchar_t* wide = plat_system_name(name.c_str());
    std::wstring result = wide != nullptr ? wide : L"(none)";
    std::free(wide);
    return result;
}

static std::wstring current_directory()
{
    wchar_t dir[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, dir);
    std::wstring result(dir, length <= MAX_PATH ? length : 0);
    if (!result.empty() && result.back() == L'\\')
        result.pop_back();
    return result;
}

// 287 characters.
static const std::string LONG_PATH = std::string(140, 'd') + "\\" + std::string(140, 'e') + "\\t.csv";
static const std::wstring WIDE_LONG_PATH =
    std::wstring(140, L'd') + L"\\" + std::wstring(140, L'e') + L"\\t.csv";

static std::string with_slashes(std::string path)
{
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    return path;
}

TEST(SystemNames, ALongPathGoesInItsLongForm)
{
    struct Case {
        std::string name;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"t.csv", L"t.csv"},
        {"C:\\x\\t.csv", L"C:\\x\\t.csv"},
        {"C:/x/../t.csv", L"C:/x/../t.csv"},  // short: the system tidies it
        {"C:\\" + LONG_PATH, L"\\\\?\\C:\\" + WIDE_LONG_PATH},
        {"C:/x/../" + with_slashes(LONG_PATH), L"\\\\?\\C:\\" + WIDE_LONG_PATH},
        {LONG_PATH, L"\\\\?\\" + current_directory() + L"\\" + WIDE_LONG_PATH},
        {"\\\\server\\share\\" + LONG_PATH, L"\\\\?\\UNC\\server\\share\\" + WIDE_LONG_PATH},
        // Typed in the long form: taken as it is, '/' and all.
        {"\\\\?\\C:/" + LONG_PATH, L"\\\\?\\C:/" + WIDE_LONG_PATH},
        // A device path is no file path: no long form for it.
        {"\\\\.\\pipe\\" + LONG_PATH, L"\\\\.\\pipe\\" + WIDE_LONG_PATH},
        // A shown form names only itself: '?' stays '?'.
        {"M?ller.csv", L"M?ller.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(system_name(c.name), c.expected) << c.name;
}

TEST(SystemNames, ANameIsReadInTheOemCodePage)
{
    std::string missing = cp866_names_missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    EXPECT_EQ(system_name("Отчёт 1.csv"_cp866.bytes), L"Отчёт 1.csv");
}
