// End to end: progname, argcount and arglist as a script sees them.
#include <gtest/gtest.h>

#include <string>

#include "batchkit_build_date.h"
#include "console/cp866.h"
#include "tests/support/run_program.h"

// Runs progname, argcount and arglist as separate programs and compares their output and exit
// codes with text built here. The expected labels and usage text are converted to code page 866
// bytes, so comparisons are made on bytes, not on characters. Most tests pass arguments and
// sometimes a chosen argv[0], since the program's own path is part of what these programs print or
// count.
static const std::string name_label = "Имя программы: "_cp866.bytes;
static const std::string count_label = "Чиcло параметров: "_cp866.bytes;
// The suffix on the last literal covers the whole joined text, so the build date is converted with
// it.
static const std::string arglist_usage =
    "Параметры командной строки. (C) batchkit authors, " BATCHKIT_BUILD_DATE "\n"_cp866.bytes;

TEST(Progname, PrintsItsPathAfterTheLabel)
{
    std::string path30 = "/usr/local/bin/batch/progname0";  // 30 characters
    ASSERT_EQ(path30.size(), 30u);
    RunResult run = run_program("progname", {"ignored", "+"}, {.argv0 = path30});
    EXPECT_EQ(run.out, name_label + path30 + "\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(Progname, CutsALongPathAfterFortyFourCharacters)
{
    // The cut falls inside the last name: 44 of the 50 characters end in "tools/pr".
    std::string path50 = "/opt/batchkit/some/deeper/folder/of/tools/progname";
    ASSERT_EQ(path50.size(), 50u);
    RunResult run = run_program("progname", {}, {.argv0 = path50});
    EXPECT_EQ(run.out, name_label + path50.substr(0, 44) + "\n");
    // The label is 15 bytes, one per character in code page 866; in UTF-8 its 12 Cyrillic letters
    // would take two each.
    EXPECT_EQ(name_label.size() + 44, 59u);
    EXPECT_EQ(run.exit_code, 0);
}

TEST(Progname, PrintsAPercentSignUnchanged)
{
    // Printed as a format string, this path would have its directives consumed.
    RunResult run = run_program("progname", {}, {.argv0 = "a%d%s%"});
    EXPECT_EQ(run.out, name_label + "a%d%s%\n");
}

TEST(Argcount, CountsItsOwnPath)
{
    struct Case {
        std::vector<std::string> args;
        std::string count;
    };
    // A "+" counts like any other argument, and so does an empty one: {""} gives 2 with the path.
    for (const Case& c : std::vector<Case>{{{}, "1"}, {{"a", "b"}, "3"}, {{"+", "+"}, "3"}, {{""}, "2"}}) {
        RunResult run = run_program("argcount", c.args);
        EXPECT_EQ(run.out, count_label + c.count + "\n");
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST(Arglist, PrintsEveryEntryOnItsOwnLine)
{
    RunResult run = run_program("arglist", {"a", "b"}, {.argv0 = "arglist"});
    EXPECT_EQ(run.out, "arglist\na\nb\n");
    EXPECT_EQ(run.exit_code, 0);

    run = run_program("arglist", {"+"}, {.argv0 = "x"});
    EXPECT_EQ(run.out, "x\n+\n");  // no switches
    EXPECT_EQ(run.exit_code, 0);

    run = run_program("arglist", {"%d %s", "100%"}, {.argv0 = "x"});
    EXPECT_EQ(run.out, "x\n%d %s\n100%\n");
}

TEST(Arglist, WithoutArgumentsShowsItsUsage)
{
    // The path alone does not count as something to list, so this gives the usage and exit code 2.
    RunResult run = run_program("arglist", {});
    EXPECT_EQ(run.out, arglist_usage);
    EXPECT_EQ(run.exit_code, 2);
}

TEST(Arglist, ShowsCodePage866AsTyped)
{
    std::string missing = cp866_names_missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::string word = "Привет"_cp866.bytes;
    RunResult run = run_program("arglist", {word, "в путь"_cp866.bytes}, {.argv0 = "x"});
    EXPECT_EQ(run.out, "x\n" + word + "\n" + "в путь\n"_cp866.bytes);
    EXPECT_EQ(run.exit_code, 0);
}

// A line end leaves as the system's own: LF on Linux; CR LF on Windows, for every LF,
// the user's too, as a DOS program's text-mode output. A CR alone stays as it is.
TEST(Arglist, EndsItsLinesAsTheSystemDoes)
{
    // The raw bytes are compared because the line ends themselves are under test.
    RunResult run = run_program("arglist", {"a\rb", "c\nd"}, {.argv0 = "x"});
#ifdef _WIN32
    EXPECT_EQ(run.raw, "x\r\na\rb\r\nc\r\nd\r\n");
#else
    EXPECT_EQ(run.raw, "x\na\rb\nc\nd\n");
#endif
    EXPECT_EQ(run.exit_code, 0);
}
