// End to end on a Windows console: our own texts follow the console's output code page
// (UTF-8 on a console set to 65001, code page 866 bytes on any other), the user's bytes
// pass unchanged, arguments show as typed (in UTF-8 on a console set to 65001, in the
// OEM code page on any other), pipes and files get code page 866 whatever the code
// page, and timer and stopwatch draw live. Each program writes to a fresh screen buffer
// of the test's console, and the test reads back the characters the console made of
// its bytes. A test without a console skips; under wine, support/wine_console.sh gives
// it one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <windows.h>

#include "console/cp866.h"
#include "tests/support/lateness.h"
#include "tests/support/run_program.h"
#include "tests/support/utf8_files.h"

// A text of ours as the source writes it, in UTF-8, and as its code page 866 bytes.
struct Own {
    std::string utf8, cp866;
};
#define OWN(text) (Own{text, text ""_cp866.bytes})

static const Own CELLPICK_USAGE = OWN("Выбор из табличного файла элемента, находящегося на \n"
                                      "пересечении строки 3 и столбца 2. \n"
                                      "Выбранный элемент записывается в выходной файл. \n"
                                      "Параметры: вхф выхф \n");
static const Own ROW_MESSAGE = OWN(" ЗАДАННЫЙ НОМЕР СТРОКИ БОЛЬШЕ ЧИСЛА СТРОК В ТАБЛИЧНОМ ФАЙЛЕ\n");
// The third letter is a Latin c.
static const Own COUNT_LABEL = OWN("Чи"
                                   "c"
                                   "ло параметров: ");
static const Own NAME_LABEL = OWN("Имя программы: ");
static const Own STOPWATCH_LABEL = OWN("Секундомер: ");

static const unsigned UTF8 = CP_UTF8;
static const unsigned CODE_PAGES[] = {UTF8, 866, 437};

// The bytes the programs should send for a text of ours to a console of this code page.
static const std::string& sent(const Own& text, unsigned code_page)
{
    return code_page == UTF8 ? text.utf8 : text.cp866;
}

// Each line without the blanks at its end, as a screen row reads.
static std::string trimmed_lines(const std::string& text)
{
    std::string result;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        result += line;
        if (end == std::string::npos)
            return result;
        result += '\n';
        start = end + 1;
    }
}

// What a console of this code page shows for these bytes, in UTF-8, line by line.
static std::string shown(const std::string& bytes, unsigned code_page)
{
    int size = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
    return trimmed_lines(utf8_of(wide));
}

// One row of a screen buffer in UTF-8, without its blanks at the end.
static std::string screen_row(HANDLE buffer, SHORT row)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(buffer, &info);
    std::wstring wide(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(buffer, wide.data(), static_cast<DWORD>(wide.size()), COORD{0, row}, &got);
    wide.resize(got);
    wide.erase(wide.find_last_not_of(L' ') + 1);
    return utf8_of(wide);
}

// The rows from the top to the cursor's, joined by '\n'.
static std::string screen_text(HANDLE buffer)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(buffer, &info);
    std::string text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; row++)
        text += (row > 0 ? "\n" : "") + screen_row(buffer, row);
    return text;
}

static double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class OnConsole : public ::testing::Test {
  protected:
    void SetUp() override
    {
        saved_code_page = GetConsoleOutputCP();
        if (saved_code_page == 0)
            GTEST_SKIP() << "no console; under wine the test runs through tests/support/wine_console.sh";
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        if (saved_code_page != 0)
            SetConsoleOutputCP(saved_code_page);
    }

    // A fresh screen buffer of the console, not shown: its descriptor becomes the
    // program's standard output.
    void new_screen()
    {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
        ASSERT_NE(screen, INVALID_HANDLE_VALUE);
        screen_fd = _open_osfhandle(reinterpret_cast<intptr_t>(screen), _O_WRONLY | _O_BINARY);
        ASSERT_GE(screen_fd, 0);
    }
    void close_screen()
    {
        _close(screen_fd);  // closes the buffer too
        screen_fd = -1;
    }

    // Runs program on a fresh screen of a console set to code_page; returns the screen.
    std::string run_on_console(const std::string& program, const std::vector<std::string>& args,
                               unsigned code_page, const RunOptions& options = {})
    {
        EXPECT_TRUE(SetConsoleOutputCP(code_page)) << code_page;
        new_screen();
        RunOptions on_screen = options;
        on_screen.output_fd = screen_fd;
        last = run_program(program, args, on_screen);
        std::string text = screen_text(screen);
        close_screen();
        return text;
    }

    std::string table(const std::string& bytes)
    {
        std::string name = dir + "\\t.csv";
        write_file(name, bytes);
        return name;
    }

    UINT saved_code_page = 0;
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    HANDLE screen = INVALID_HANDLE_VALUE;
    int screen_fd = -1;
    RunResult last{};
};

TEST_F(OnConsole, OwnTextsFollowTheOutputCodePage)
{
    for (unsigned code_page : CODE_PAGES) {
        EXPECT_EQ(run_on_console("cellpick", {"+"}, code_page),
                  shown(sent(CELLPICK_USAGE, code_page), code_page))
            << code_page;
        EXPECT_EQ(last.exit_code, 2);

        EXPECT_EQ(run_on_console("argcount", {"a", "b"}, code_page),
                  shown(sent(COUNT_LABEL, code_page) + "3\n", code_page))
            << code_page;
        EXPECT_EQ(last.exit_code, 0);

        EXPECT_EQ(run_on_console("cellpick", {table("a,b\r\n")}, code_page),
                  shown(sent(ROW_MESSAGE, code_page) + "\n", code_page))
            << code_page;
        EXPECT_EQ(last.exit_code, 0);
    }
}

// Only the label of progname and none of a cellpick field changes with the code page.
// Each case gives bytes that the console's code page reads, so that the screen tells
// whether they passed unchanged. The path that progname shows is typed in the OEM code
// page, and a console set to UTF-8 shows it as typed (TypedTextsShowInTheOutputCodePage),
// so there only an ASCII path passes as the same bytes.
TEST_F(OnConsole, TheUsersBytesPassUnchanged)
{
    struct Case {
        unsigned code_page;
        std::string bytes;
    };
    const Case cases[] = {
        {UTF8, "Привет, мир"},  // UTF-8
        {UTF8, "a%s%d"},       {866, "Привет"_cp866.bytes}, {866, "Привет"}, {437, "Привет"_cp866.bytes},
    };
    for (const Case& c : cases) {
        std::string field =
            run_on_console("cellpick", {table("a\r\nb\r\nc,\"" + c.bytes + "\"\r\n")}, c.code_page);
        EXPECT_EQ(field, shown(c.bytes + "\n", c.code_page)) << c.code_page << " " << c.bytes;
        EXPECT_EQ(last.exit_code, 0);

        bool ascii = std::all_of(c.bytes.begin(), c.bytes.end(), [](char b) { return (b & 0x80) == 0; });
        if (c.code_page == UTF8 && !ascii)
            continue;
        std::string path = "C:\\" + c.bytes + "\\p.exe";
        std::string line = run_on_console("progname", {}, c.code_page, {.argv0 = path});
        EXPECT_EQ(line, shown(sent(NAME_LABEL, c.code_page) + path + "\n", c.code_page)) << c.code_page;
        EXPECT_EQ(last.exit_code, 0);
    }
}

// Arguments and names are typed in UTF-16. A console set to UTF-8 shows them as typed;
// any other gets them in the OEM code page (866 here), where a character that the code
// page lacks is '?'. Our own texts around them follow the console as ever.
TEST_F(OnConsole, TypedTextsShowInTheOutputCodePage)
{
    std::string missing = cp866_names_missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const std::string path = "C:\\Отчёт\\p.exe";
    const std::string path_866 = std::string("C:\\") + "Отчёт"_cp866.bytes + "\\p.exe";
    const std::string args_866 = std::string("M?ller\n") + "Привет\n"_cp866.bytes;
    // Relative, so that the line fits the screen's width.
    const std::string missing_table = "Müller.csv";
    const std::string missing_866 = "M?ller.csv";
    struct Case {
        unsigned code_page;
        std::string args, path, table;  // as the program sends them, in that code page
    };
    const Case cases[] = {
        {UTF8, "Müller\nПривет\n", path, missing_table},
        {866, args_866, path_866, missing_866},
        {437, args_866, path_866, missing_866},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            run_on_console("arglist", {"Müller", "Привет"}, c.code_page, {.argv0 = "x", .utf8_args = true}),
            shown("x\n" + c.args, c.code_page))
            << c.code_page;
        EXPECT_EQ(last.exit_code, 0);

        EXPECT_EQ(run_on_console("progname", {}, c.code_page, {.argv0 = path, .utf8_args = true}),
                  shown(sent(NAME_LABEL, c.code_page) + c.path + "\n", c.code_page))
            << c.code_page;
        EXPECT_EQ(last.exit_code, 0);

        EXPECT_EQ(
            run_on_console("cellpick", {missing_table}, c.code_page, {.utf8_args = true, .directory = dir}),
            shown("Can't open " + c.table + ": No such file or directory\n", c.code_page))
            << c.code_page;
        EXPECT_EQ(last.exit_code, 2);
    }
}

// A table written to CON goes to the console in the writer's pieces of 2048 bytes,
// which cut a letter of two bytes in half here: each letter shows once, whole, as
// the console's code page reads the table's bytes. The console's active screen is
// the one CON opens, so the fresh screen is made active for the run.
TEST_F(OnConsole, ATableWrittenToConShowsEachCharacterOnce)
{
    for (unsigned code_page : {UTF8, 866u}) {
        std::string field;  // 54 bytes
        for (int i = 0; i < 27; i++)
            field += code_page == UTF8 ? "я" : "яя"_cp866.bytes;
        std::string bytes;
        for (int row = 10; row < 50; row++)  // 59 bytes a row: the 2048th byte is inside a letter
            bytes += std::to_string(row) + "," + field + "\r\n";
        ASSERT_GT(bytes.size(), 2048u);
        std::string in = table(bytes);
        HANDLE shown_before =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(shown_before, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetConsoleOutputCP(code_page));
        new_screen();
        CONSOLE_SCREEN_BUFFER_INFO info;
        ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
        ASSERT_GE(info.dwSize.X, 60) << "a row of the table would wrap";
        if (info.dwSize.Y < 50) {
            ASSERT_TRUE(SetConsoleScreenBufferSize(screen, COORD{info.dwSize.X, 50})) << info.dwSize.Y;
        }
        ASSERT_TRUE(SetConsoleActiveScreenBuffer(screen));
        last = run_program("colcopy", {in, "CON"}, {.output_fd = screen_fd});
        std::string text = screen_text(screen);
        SetConsoleActiveScreenBuffer(shown_before);
        CloseHandle(shown_before);
        close_screen();
        EXPECT_EQ(last.exit_code, 0) << code_page;
        std::string lines;
        for (char b : bytes)
            if (b != '\r')
                lines += b;
        EXPECT_EQ(text, shown(lines, code_page)) << code_page;
    }
}

// Set to UTF-8, the console changes nothing for output that does not reach it.
TEST_F(OnConsole, PipesAndFilesGetCodePage866WhateverTheCodePage)
{
    std::string usage_bytes;
    for (char c : CELLPICK_USAGE.cp866)
        usage_bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(SetConsoleOutputCP(UTF8));

    RunResult piped = run_program("cellpick", {});
    EXPECT_EQ(piped.raw, usage_bytes);
    EXPECT_EQ(piped.exit_code, 2);

    std::string name = dir + "\\out.txt";
    int file = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(file, 0);
    RunResult filed = run_program("cellpick", {}, {.output_fd = file});
    _close(file);
    EXPECT_EQ(read_file(name), usage_bytes);
    EXPECT_EQ(filed.exit_code, 2);
}

// A program that buffered its output would show everything only as it ends; the
// awaited line shows three seconds into the run, about three before the end. Wine may
// take long to start a program and to end it; the program's own run is from its first
// drawing to its last, the line end that moves the cursor off row 0.
struct LiveRun {
    std::string screen;
    double seconds = 0;  // from start to exit
    double first_seen = -1;  // when row 0 first read the awaited text; -1: never
    double first_drawn = -1;  // when row 0 first showed anything
    double last_drawn = -1;  // when the cursor first stood below row 0, or the exit if sooner seen
    double lateness = 0;  // the machine's, measured meanwhile (tests/support/lateness.h)
};

class LiveOnConsole : public OnConsole {
  protected:
    LiveRun run_live(const std::string& program, unsigned code_page, const std::string& awaited)
    {
        LiveRun live;
        EXPECT_TRUE(SetConsoleOutputCP(code_page));
        new_screen();
        std::atomic<bool> running{true};
        auto start = std::chrono::steady_clock::now();
        LatenessProbe probe;
        std::thread watcher([&] {
            while (running && live.last_drawn < 0) {
                std::string row = screen_row(screen, 0);
                if (live.first_drawn < 0 && !row.empty())
                    live.first_drawn = seconds_since(start);
                if (live.first_seen < 0 && row == awaited)
                    live.first_seen = seconds_since(start);
                CONSOLE_SCREEN_BUFFER_INFO info;
                if (GetConsoleScreenBufferInfo(screen, &info) && info.dwCursorPosition.Y > 0)
                    live.last_drawn = seconds_since(start);
                Sleep(20);
            }
        });
        last = run_program(program, {"+"}, {.output_fd = screen_fd});
        live.seconds = seconds_since(start);
        running = false;
        watcher.join();
        live.lateness = probe.stop();
        if (live.last_drawn < 0)  // the program ended before the next look
            live.last_drawn = live.seconds;
        live.screen = screen_text(screen);
        close_screen();
        return live;
    }
};

TEST_F(LiveOnConsole, TimerFillsItsBar)
{
    LiveRun run = run_live("timer", 866, "Timer        ooo..");
    EXPECT_EQ(run.screen, "Timer        ooooo\n");
    EXPECT_EQ(last.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    ASSERT_GE(run.first_drawn, 0) << "the bar never showed";
    EXPECT_LE(run.last_drawn - run.first_drawn, 6.0 + allowance_for(run.lateness) + 0.04)
        << "lateness " << run.lateness << " s; the screen is read every 20 ms";
    ASSERT_GE(run.first_seen, 0) << "the bar with three cells done never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
}

// On a UTF-8 console the label goes out in UTF-8, two bytes a letter, and the counter
// after it is still blanked column by column.
TEST_F(LiveOnConsole, StopwatchCountsInPlace)
{
    const std::string label = trimmed_lines(STOPWATCH_LABEL.utf8);
    LiveRun run = run_live("stopwatch", UTF8, label + " 3");
    EXPECT_EQ(run.screen, label + "\n");
    EXPECT_EQ(last.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    ASSERT_GE(run.first_drawn, 0) << "the label never showed";
    EXPECT_LE(run.last_drawn - run.first_drawn, 6.0 + allowance_for(run.lateness) + 0.04)
        << "lateness " << run.lateness << " s; the screen is read every 20 ms";
    ASSERT_GE(run.first_seen, 0) << "the count of 3 never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
}
