// Names typed outside the code page, end to end: a program opens the file of the name
// typed or fails, never a file whose name merely looks the same (Müller.csv beside
// Muller.csv, Résumé.csv beside Resume.csv); a file it creates gets exactly the name
// typed; a path of 300 characters is read and written; and what the programs show of a
// name or an argument has '?' for a character that the code page lacks (Windows, OEM
// code page 866). On Linux a name is its bytes, found and shown as they are.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/cp866.h"
#include "tests/support/run_program.h"
#include "tests/support/utf8_files.h"

using Files = std::map<std::string, std::string>;  // by path from the run's directory

// What a case expects on Linux and on Windows, where the two differ.
static std::string per_system([[maybe_unused]] const std::string& posix,
                              [[maybe_unused]] const std::string& windows)
{
#ifdef _WIN32
    return windows;
#else
    return posix;
#endif
}

// A table whose element at row 3, column 2 is element, for cellpick.
static std::string table(const std::string& element)
{
    return "a\r\nb\r\nc," + element + "\r\n";
}

static const std::string PARTS = "a,1\r\nb,2\r\n";
// Paths of 300 characters from the run's directory, more than MAX_PATH however short
// that directory is; each part within the 255 bytes a Linux name may have.
static const std::string LONG_DIR = std::string(140, 'd') + "/" + std::string(140, 'e');
static const std::string LONG_IN = LONG_DIR + "/" + std::string(14, 'i') + ".csv";
static const std::string LONG_OUT = LONG_DIR + "/" + std::string(14, 'o') + ".csv";

// Arguments and the output may name the run's directory as <dir>.
struct Case {
    std::string program;
    std::vector<std::string> args;
    Files before;
    std::string out;
    int exit_code;
    Files after = {};  // empty: the files of before, unchanged
};

static std::string in_dir(std::string text, const std::string& dir)
{
    for (size_t at; (at = text.find("<dir>")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

// Makes the directories on the way to each file, then the file.
static void put_files(const std::string& dir, const Files& files)
{
    for (const auto& [path, bytes] : files) {
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            make_utf8_directory(dir + "/" + path.substr(0, slash));
        put_utf8_file(dir + "/" + path, bytes);
    }
}

class NameRuns : public ::testing::Test {
  protected:
    void run_cases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            ScratchDir scratch;
            ASSERT_FALSE(scratch.path.empty());
            put_files(scratch.path, c.before);
            std::vector<std::string> args;
            for (const std::string& arg : c.args)
                args.push_back(in_dir(arg, scratch.path));
            RunResult run =
                run_program(c.program, args, {.argv0 = "x", .utf8_args = true, .directory = scratch.path});
            std::string what = c.program + " " + (c.args.empty() ? "" : c.args.back());
            EXPECT_EQ(run.out, in_dir(c.out, scratch.path)) << what;
            EXPECT_EQ(run.exit_code, c.exit_code) << what;
            EXPECT_EQ(utf8_tree(scratch.path), c.after.empty() ? c.before : c.after) << what;
        }
    }
};

// Names beyond ASCII need code page 866 and, under wine, a UTF-8 locale for the disk.
class TypedNames : public NameRuns {
  protected:
    void SetUp() override
    {
        ScratchDir probe;
        ASSERT_FALSE(probe.path.empty());
        std::string missing = utf8_names_missing(probe.path);
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }
};

TEST_F(TypedNames, AFileIsReadByTheNameTypedOrNotAtAll)
{
    const Files look_alikes = {{"Muller.csv", table("plain")}, {"Müller.csv", table("umlaut")}};
    const std::string muller = per_system("Müller.csv", "M?ller.csv");
    run_cases({
        {"cellpick", {"+", "Müller.csv"}, look_alikes, "Reading " + muller + "\numlaut\n", 0},
        {"cellpick", {"Muller.csv"}, look_alikes, "plain\n", 0},
        // No look-alike stands in for a missing file.
        {"cellpick",
         {"Müller.csv"},
         {{"Muller.csv", table("plain")}},
         "Can't open " + muller + ": No such file or directory\n",
         2},
        // The shown form is no name of the file: on Windows '?' is no character of a name.
        {"cellpick",
         {"M?ller.csv"},
         look_alikes,
         "Can't open M?ller.csv: " + per_system("No such file or directory", "Error123") + "\n",
         2},
        // What code page 866 has is shown as itself, what it lacks (an en dash) as '?'.
        {"cellpick",
         {"+", "Отчёт–1.csv"},
         {{"Отчёт-1.csv", table("hyphen")}, {"Отчёт–1.csv", table("dash")}},
         "Reading " + per_system("Отчёт–1.csv", "Отчёт?1.csv"_cp866.bytes) + "\ndash\n",
         0},
        // A character beyond the Basic Multilingual Plane, two UTF-16 units, is one '?'.
        {"cellpick",
         {"+", "𝄞-Noten.csv"},
         {{"𝄞-Noten.csv", table("clef")}},
         "Reading " + per_system("𝄞-Noten.csv", "?-Noten.csv") + "\nclef\n",
         0},
    });
}

TEST_F(TypedNames, AFileIsCreatedUnderTheNameTyped)
{
    const Files before = {{"parts.csv", PARTS}, {"Resume.csv", "old\r\n"}};
    Files after = before;
    after["Résumé.csv"] = PARTS;
    run_cases({
        {"colcopy",
         {"+", "parts.csv", "Résumé.csv"},
         before,
         "Reading parts.csv\nWriting " + per_system("Résumé.csv", "R?sum?.csv") + "\n",
         0,
         after},
    });
}

// A relative path whose full form is longer than MAX_PATH; on Windows also the
// absolute one in the long form (\\?\), typed as such, with '\' between its parts.
TEST_F(NameRuns, APathOf300CharactersIsReadAndWritten)
{
    EXPECT_EQ(LONG_IN.size(), 300u);
    const Files before = {{LONG_IN, PARTS}};
    Files after = before;
    after[LONG_OUT] = PARTS;
    std::vector<Case> cases = {
        {"cellpick", {LONG_IN}, {{LONG_IN, table("long")}}, "long\n", 0},
        {"colcopy",
         {"+", LONG_IN, LONG_OUT},
         before,
         "Reading " + LONG_IN + "\nWriting " + LONG_OUT + "\n",
         0,
         after},
    };
#ifdef _WIN32
    std::string in = "\\\\?\\<dir>\\" + LONG_IN;
    std::string out = "\\\\?\\<dir>\\" + LONG_OUT;
    for (std::string* name : {&in, &out})
        for (char& c : *name)
            c = c == '/' ? '\\' : c;
    cases.push_back({"cellpick", {in}, {{LONG_IN, table("long")}}, "long\n", 0});
    cases.push_back(
        {"colcopy", {"+", in, out}, before, "Reading " + in + "\nWriting " + out + "\n", 0, after});
#endif
    run_cases(cases);
}

// Arguments pass as before where code page 866 has their characters; one it lacks is
// shown as one '?', never as a look-alike (a full-width 5 is no 5), also one of two
// UTF-16 units.
TEST_F(NameRuns, ArgumentsShowWhatTheCodePageHas)
{
    std::string missing = cp866_names_missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    run_cases({
        {"arglist",
         {"Müller", "Привет", "a–b", "😀 and 𝄞𝄞"},
         {},
         per_system("x\nMüller\nПривет\na–b\n😀 and 𝄞𝄞\n",
                    std::string("x\nM?ller\n") + "Привет"_cp866.bytes + "\na?b\n? and ??\n"),
         0},
        {"ZEPT",
         {"５", "1+Ё"},
         {},
         per_system("５ = 0\n1+Ё = 1\n", std::string("? = 0\n") + "1+Ё = 1\n"_cp866.bytes),
         1},
    });
}
