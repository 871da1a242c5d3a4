// End to end on a pseudo-terminal: a terminal whose locale reads UTF-8 shows our own
// texts in UTF-8, any other terminal gets their code page 866 bytes, and the user's
// bytes (a path, a table field) pass unchanged on both. Pipes and files get code page
// 866 whatever the locale says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/cp866.h"
#include "console/notice.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal.h"

// A text of ours in the two forms a terminal may get: as written here, in UTF-8, and
// in code page 866.
struct Shown {
    std::string utf8, cp866;
};
#define SHOWN(text) (Shown{text, text ""_cp866.bytes})

struct Locale {
    const char* name;
    bool utf8;
};
static const Locale LOCALES[] = {{"C.UTF-8", true}, {"C", false}};

static const std::string& form(const Shown& text, const Locale& locale)
{
    return locale.utf8 ? text.utf8 : text.cp866;
}

static const Shown COLCOPY_USAGE = SHOWN(
    "Копирование первых двух колонок табличного файла. " BATCHKIT_NOTICE_DATE "\nПараметры: вхф выхф \n");
static const Shown ROW_MESSAGE = SHOWN(" ЗАДАННЫЙ НОМЕР СТРОКИ БОЛЬШЕ ЧИСЛА СТРОК В ТАБЛИЧНОМ ФАЙЛЕ\n");
static const Shown NAME_LABEL = SHOWN("Имя программы: ");
// The third letter is a Latin c.
static const Shown COUNT_LABEL = SHOWN("Чи"
                                       "c"
                                       "ло параметров: ");
static const Shown STOPWATCH_LABEL = SHOWN("Секундомер: ");

static TerminalOptions in(const Locale& locale)
{
    return TerminalOptions{.locale = locale.name};
}

TEST(Terminal, UsageTextInTheTerminalsCharacterSet)
{
    for (const Locale& locale : LOCALES) {
        TerminalRun run = run_on_terminal("colcopy", {"+"}, {}, in(locale));
        EXPECT_EQ(run.out, form(COLCOPY_USAGE, locale)) << locale.name;
        EXPECT_EQ(run.exit_code, 2) << locale.name;
    }
}

// The locale is the one that LC_ALL names, else LC_CTYPE, else LANG; an empty variable
// counts as unset, and where none names a locale it is C. Every C library must agree,
// also one that would take a missing name for C.UTF-8 or any name for UTF-8.
struct Environment {
    const char* lc_all;
    std::vector<std::string> others;  // NAME=value, or NAME alone for unset
    bool utf8;
};
static const Environment ENVIRONMENTS[] = {
    {"", {"LC_CTYPE", "LANG"}, false},
    {"", {"LC_CTYPE", "LANG=C.UTF-8"}, true},
    {"", {"LC_CTYPE=", "LANG=C.UTF-8"}, true},
    {"", {"LC_CTYPE=C", "LANG=C.UTF-8"}, false},
    {"", {"LC_CTYPE=C.UTF-8", "LANG=C"}, true},
    {"POSIX", {"LC_CTYPE=C.UTF-8", "LANG=C.UTF-8"}, false},
    {"C.utf8", {"LC_CTYPE=C", "LANG=C"}, true},
    {"", {"LC_CTYPE", "LANG=ru_RU.KOI8-R"}, false},  // another character set
};

TEST(Terminal, TheLocaleVariablesDecideInTheirOrder)
{
    for (const Environment& environment : ENVIRONMENTS) {
        std::string described = std::string("LC_ALL=") + environment.lc_all;
        for (const std::string& other : environment.others)
            described += " " + other;
        TerminalRun run = run_on_terminal("colcopy", {}, {},
                                          {.locale = environment.lc_all, .environment = environment.others});
        EXPECT_EQ(run.out, environment.utf8 ? COLCOPY_USAGE.utf8 : COLCOPY_USAGE.cp866) << described;
        EXPECT_EQ(run.exit_code, 2) << described;
    }
}

TEST(Terminal, LabelsChangeAndThePathStaysAsGiven)
{
    const std::string path = "/home/пользователь/bin/программа";  // 53 bytes of UTF-8
    ASSERT_EQ(path.size(), 53u);
    for (const Locale& locale : LOCALES) {
        TerminalRun run = run_on_terminal("progname", {}, {}, {.locale = locale.name, .argv0 = path});
        // The path is cut after 44 bytes, here inside a letter, as on a pipe.
        EXPECT_EQ(run.out, form(NAME_LABEL, locale) + path.substr(0, 44) + "\n") << locale.name;
        EXPECT_EQ(run.exit_code, 0);

        run = run_on_terminal("argcount", {"а", "b"}, {}, in(locale));
        EXPECT_EQ(run.out, form(COUNT_LABEL, locale) + "3\n") << locale.name;
        EXPECT_EQ(run.exit_code, 0);
    }
}

// A scratch directory for the files a test writes, removed with what it holds.
class WithFiles : public ::testing::Test {
  protected:
    ScratchDir scratch;
    const std::string& dir = scratch.path;
};

TEST_F(WithFiles, CellpickFieldsPassUnchangedOnATerminal)
{
    const std::string fields[] = {"Привет, мир" + std::string(), "Привет"_cp866.bytes, "a\xFF%s"};
    for (const Locale& locale : LOCALES) {
        for (const std::string& field : fields) {
            write_file(dir + "/t.csv", "a\r\nb\r\nc,\"" + field + "\"\r\n");
            TerminalRun run = run_on_terminal("cellpick", {dir + "/t.csv"}, {}, in(locale));
            EXPECT_EQ(run.out, field + "\n") << locale.name;
            EXPECT_EQ(run.exit_code, 0);
        }
        write_file(dir + "/t.csv", "a,b\r\n");
        TerminalRun run = run_on_terminal("cellpick", {dir + "/t.csv"}, {}, in(locale));
        EXPECT_EQ(run.out, form(ROW_MESSAGE, locale) + "\n") << locale.name;
    }
}

// The counter is blanked with one "\b \b" per digit; the label before it takes 12
// columns in either encoding, so the screen keeps the label and one blanked column.
TEST(Terminal, StopwatchLineEditingKeepsItsColumns)
{
    const std::string blank = "\b \b";
    for (const Locale& locale : LOCALES) {
        TerminalOptions options = in(locale);
        TerminalRun run =
            run_on_terminal(std::string(STEPPING_CLOCK_DIR) + "/stopwatch_stepping_clock", {}, {}, options);
        const std::string& label = form(STOPWATCH_LABEL, locale);
        EXPECT_EQ(run.out, label + "1" + blank + "2" + blank + "3" + blank + "4" + blank + "5" + blank + "\n")
            << locale.name;
        EXPECT_EQ(screen_text(run.screen), label + " \n") << locale.name;
        EXPECT_EQ(run.screen.lines[0].size(), 13u) << locale.name;
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST(Terminal, TimerBarIsTheSameInBothLocales)
{
    for (const Locale& locale : LOCALES) {
        TerminalOptions options = in(locale);
        TerminalRun run =
            run_on_terminal(std::string(STEPPING_CLOCK_DIR) + "/timer_stepping_clock", {}, {}, options);
        std::string bars;
        for (const char* cells : {".....", "o....", "oo...", "ooo..", "oooo.", "ooooo"})
            bars += std::string("\rTimer        ") + cells;
        EXPECT_EQ(run.out, bars + "\n") << locale.name;
    }
}

// A UTF-8 locale changes nothing where standard output is no terminal.
TEST_F(WithFiles, PipesAndFilesGetCodePage866WhateverTheLocale)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    RunResult piped = run_program("colcopy", {});
    std::string name = dir + "/out.txt";
    int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunResult filed = run_program("colcopy", {}, {.output_fd = file});
    close(file);
    unsetenv("LC_ALL");

    EXPECT_EQ(piped.out, COLCOPY_USAGE.cp866);
    EXPECT_EQ(piped.exit_code, 2);
    ASSERT_GE(file, 0);
    EXPECT_EQ(read_file(name), COLCOPY_USAGE.cp866);
    EXPECT_EQ(filed.exit_code, 2);
}
