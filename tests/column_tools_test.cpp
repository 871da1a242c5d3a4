// End to end: colcopy, colmerge and colmerge2 as a script sees them. Each case makes
// its files in a fresh directory, runs the program there, and compares the exit code,
// standard output and the bytes of the output file, or that no output file was made.
#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/cp866.h"
#include "console/notice.h"
#include "tests/support/run_program.h"
#include "tests/support/sanitizers.h"

// The suffix applies to the adjacent literals once they are joined, so the date macro in the
// middle is turned into code page 866 bytes with the rest. Programs run with too few names are
// expected to print exactly these bytes and exit with 2.
static const std::string colcopy_usage =
    "Копирование первых двух колонок табличного файла. " BATCHKIT_NOTICE_DATE "\n"
    "Параметры: вхф выхф \n"_cp866.bytes;
// Ends in the middle of a sentence, which the two usage texts below complete. It has to be defined
// before them: both are built from it during static initialisation, which follows the order of
// definition within a file.
static const std::string merge_head = "Чтение информации из 2 файлов одновременно: \n"
                                      "в выходной табличный файл надо записать \n"
                                      "второй столбец из 1 входного табличного файла и \n"_cp866.bytes;
static const std::string colmerge_usage =
    merge_head + "первый столбец из 2 входного табличного файла \nПараметры: вхф1 вхф2 выхф \n"_cp866.bytes;
// Differs from colmerge_usage by one letter (столбей, столбец). Output is compared byte for byte,
// so the two programs cannot share one constant.
static const std::string colmerge2_usage =
    merge_head + "первый столбей из 2 входного табличного файла \nПараметры: вхф1 вхф2 выхф \n"_cp866.bytes;

// A marker rather than file content: check() compares against it before it looks at the disk. An
// empty string means something else, namely that the output exists and holds no bytes.
static const std::string NO_FILE = "(no such file)";  // as an expected output: none was made
// In Given.bytes it makes check() create a directory of that name; in Expect.output it demands
// that the name still is a directory after the run.
static const std::string DIRECTORY = "(a directory)";  // a directory, given or expected

struct Given {
    std::string name;
    std::string bytes;  // or DIRECTORY
};

// What one run must leave behind. The strings are compared whole, so a stray message or a missing
// line end fails the case.
struct Expect {
    int exit_code;
    std::string out;
    std::string output;  // the bytes of the output file, NO_FILE or DIRECTORY
};

static bool is_directory(const std::string& path)
{
    // The keyword struct is needed because stat also names the function called below. A path that
    // does not exist makes stat() fail, which counts as not a directory.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The parameter that names the output: number `needed` after the leading switches;
// empty when the arguments have too few.
static std::string output_name(const std::vector<std::string>& args, size_t needed)
{
    // Only plus signs before the first name are switches. With {"in", "+", "out"} the loop stops
    // at once and the second parameter is the file "+"; "++" does not match either and is taken as
    // a name.
    size_t first = 0;
    while (first < args.size() && args[first] == "+")
        first++;
    // The bound is tested before indexing. For {"+", "in", "out"} and needed 2, first is 1, 3 <= 3
    // holds and args[2] is "out"; for {"+", "+", "f1", "f2"} and needed 3, 5 > 4 gives the empty
    // name.
    return first + needed <= args.size() ? args[first + needed - 1] : std::string();
}

// Makes the given files in a fresh directory, runs the program there with args, and
// compares: exit code, standard output, the output file's bytes (named by parameter
// `needed`), and that no other file appeared.
static void check(const char* what, const std::string& program, const std::vector<Given>& given,
                  const std::vector<std::string>& args, size_t needed, const Expect& expect)
{
    SCOPED_TRACE(program + ": " + what);
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    std::set<std::string> expected_entries;
    std::error_code error;
    for (const Given& g : given) {
        if (g.bytes == DIRECTORY)
            ASSERT_TRUE(std::filesystem::create_directory(dir + "/" + g.name, error)) << error.message();
        else
            write_file(dir + "/" + g.name, g.bytes);
        expected_entries.insert(g.name);
    }
    RunResult run = run_program(program, args, {.directory = dir});
    EXPECT_EQ(run.exit_code, expect.exit_code);
    EXPECT_EQ(run.out, expect.out);
    std::string output = output_name(args, needed);
    if (!output.empty() && expect.output != NO_FILE) {
        expected_entries.insert(output);
        std::string written = is_directory(dir + "/" + output) ? DIRECTORY : read_file(dir + "/" + output);
        // A large output is compared without a diff line by line, which would take
        // gigabytes where a runaway program wrote a megabyte.
        if (written.size() <= 4096 && expect.output.size() <= 4096) {
            EXPECT_EQ(written, expect.output);
        } else {
            EXPECT_EQ(written.size(), expect.output.size());
            EXPECT_TRUE(written == expect.output) << "the output file differs";
        }
    }
    EXPECT_EQ(directory_entries(dir), expected_entries);
}

// -- colcopy

struct CopyCase {
    const char* what;
    std::vector<Given> given;
    std::vector<std::string> args;
    Expect expect;
};

TEST(Colcopy, CopiesTheFirstTwoColumns)
{
    // Each output row has two fields whatever the input row had: "a" becomes "a," and an empty
    // line becomes ",". Quotes are dropped on writing, so "x,y",z comes out as x,y,z, which would
    // read back as three fields. The Ctrl-Z literal is split in two because a hex escape takes in
    // every hex digit that follows, and the next letter, e, is one.
    const std::vector<CopyCase> cases = {
        {"rows of several widths",
         {{"in", "a,b,c\r\nd,e\r\nf,g,h,i\r\n"}},
         {"in", "out"},
         {0, "", "a,b\r\nd,e\r\nf,g\r\n"}},
        {"an empty input", {{"in", ""}}, {"in", "out"}, {0, "", ""}},
        {"a row of one field", {{"in", "a\r\n"}}, {"in", "out"}, {0, "", "a,\r\n"}},
        {"an empty line", {{"in", "\r\n"}}, {"in", "out"}, {0, "", ",\r\n"}},
        {"five fields", {{"in", "1,2,3,4,5\r\n"}}, {"in", "out"}, {0, "", "1,2\r\n"}},
        {"a quoted field with a comma loses its quotes",
         {{"in", "\"x,y\",z,w\r\n"}},
         {"in", "out"},
         {0, "", "x,y,z\r\n"}},
        {"no final line end, and data after Ctrl-Z",
         {{"in", "a,b\r\nc,d\x1a"
                 "e,f\r\n"}},
         {"in", "out"},
         {0, "", "a,b\r\nc,d\r\n"}},
        {"an existing output is cut to what is written",
         {{"in", "p,q\r\n"}, {"out", "a much longer old content\r\n"}},
         {"in", "out"},
         {0, "", "p,q\r\n"}},
        {"the output names the input", {{"in", "a,b,c\r\nd\r\n"}}, {"in", "in"}, {0, "", "a,b\r\nd,\r\n"}},
        {"names after the second are ignored",
         {{"in", "a,b,c\r\n"}},
         {"in", "out", "more"},
         {0, "", "a,b\r\n"}},
        {"one switch names both files",
         {{"in", "a,b\r\n"}},
         {"+", "in", "out"},
         {0, "Reading in\nWriting out\n", "a,b\r\n"}},
        {"a later plus sign is a file name", {{"in", "a,b\r\n"}}, {"in", "+", "out"}, {0, "", "a,b\r\n"}},
        {"a double plus sign is a file name", {{"++", "a,b\r\n"}}, {"++", "out"}, {0, "", "a,b\r\n"}},
        {"no parameters", {}, {}, {2, colcopy_usage, NO_FILE}},
        {"one name", {{"in", "a,b\r\n"}}, {"in"}, {2, colcopy_usage, NO_FILE}},
        {"a switch and one name", {{"in", "a,b\r\n"}}, {"+", "in"}, {2, colcopy_usage, NO_FILE}},
        {"only a switch", {}, {"+"}, {2, colcopy_usage, NO_FILE}},
        {"only switches", {}, {"+", "+"}, {2, colcopy_usage, NO_FILE}},
        {"a missing input makes no output",
         {},
         {"in", "out"},
         {2, "Can't open in: No such file or directory\n", NO_FILE}},
        {"a directory as input",
         {{"in", DIRECTORY}},
         {"in", "out"},
         {2, "Can't open in: Access denied\n", NO_FILE}},
        {"an input over 65516 bytes",
         {{"in", std::string(65517, 'x')}},
         {"in", "out"},
         {2, "Can't open in: Too great size of the data\n", NO_FILE}},
        {"a directory as output",
         {{"in", "a,b\r\n"}, {"out", DIRECTORY}},
         {"in", "out"},
         {2, "Can't open out: Access denied\n", DIRECTORY}},
    };
    // The 2 is the number of names colcopy needs; the second is the output.
    for (const CopyCase& c : cases)
        check(c.what, "colcopy", c.given, c.args, 2, c.expect);
}

// The count of switches stops at its largest value instead of wrapping round to a
// negative one, which would silence the names.
TEST(Colcopy, SwitchesBeyondTheCountsRangeStillNameBothFiles)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows command line holds at most 32767 characters, too few for 32768 switches";
#else
    // args after count "+" switches.
    auto switched = [](size_t count, const std::vector<std::string>& args) {
        std::vector<std::string> all(count, "+");
        all.insert(all.end(), args.begin(), args.end());
        return all;
    };
    // 32768 is one more than a signed 16-bit count can hold: wrapped, it would be -32768, and
    // 65536 would come round to 0. Neither is positive, so both are needed to show that the count
    // stops.
    const std::vector<CopyCase> cases = {
        {"32768 switches still name both files",
         {{"in", "a,b\r\n"}},
         switched(32768, {"in", "out"}),
         {0, "Reading in\nWriting out\n", "a,b\r\n"}},
        {"65536 switches still name both files",
         {{"in", "a,b\r\n"}},
         switched(65536, {"in", "out"}),
         {0, "Reading in\nWriting out\n", "a,b\r\n"}},
    };
    for (const CopyCase& c : cases)
        check(c.what, "colcopy", c.given, c.args, 2, c.expect);
#endif
}

// Row k of the input, and of the output: large enough to need many pieces.
static std::string copy_row(int k, bool output)
{
    // Row 12 is "a12,b12,c12" as input and "a12,b12" as output, each with CR LF.
    std::string n = std::to_string(k);
    return output ? "a" + n + ",b" + n + "\r\n" : "a" + n + ",b" + n + ",c" + n + "\r\n";
}

TEST(Colcopy, CopiesTheLargestInput)
{
    std::string in, out;
    for (int k = 0; in.size() + copy_row(k, false).size() <= 65516; k++) {
        in += copy_row(k, false);
        out += copy_row(k, true);
    }
    std::string tail(65516 - in.size(), 't');  // a last row without line end
    in += tail;
    out += tail + ",\r\n";
    ASSERT_EQ(in.size(), 65516u);
    ASSERT_GT(out.size(), 4 * 2048u);
    check("65516 bytes", "colcopy", {{"in", in}}, {"in", "out"}, 2, {0, "", out});
}

// The parser learns whether the processor runs its AVX2 path by running it. Under
// qemu-x86_64 as a processor without AVX (its Nehalem model) the first of those
// instructions raises SIGILL, which the probe catches, and the parse goes another way
// to the same bytes: those of the program run here, and the plain reading's.
TEST(Colcopy, WritesTheSameBytesOnAProcessorWithoutAvx)
{
#if !defined(__x86_64__) || defined(_WIN32)
    GTEST_SKIP() << "the probe that runs AVX2 instructions is for x86-64 POSIX systems";
#else
    const std::string qemu = "/usr/bin/qemu-x86_64";
    if (!file_exists(qemu))
        GTEST_SKIP() << "no " << qemu << " (Debian: qemu-user)";
#if defined(BUILT_WITH_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under qemu-x86_64";
#endif
    // A trial run that needs no files: without arguments colcopy prints its usage and exits with
    // 2. Anything else means the emulator cannot run this build, which is a reason to skip and not
    // a failure of the parser.
    RunResult usage = run_program(qemu, {"-cpu", "Nehalem", program_path("colcopy")}, {.time_limit = 30});
    if (usage.exit_code != 2 || usage.out != colcopy_usage)
        GTEST_SKIP() << "qemu-x86_64 does not run this build's programs (a sanitizer's runtime?)";
    std::string in, out;
    // Stops at the first size of 60000 or more. Rows are about 20 bytes at most, so the input
    // stays below the limit of 65516.
    for (int k = 0; in.size() < 60000; k++) {
        const std::string n = std::to_string(k);
        in += k % 3 == 0 ? "\"q," + n + "\",r\r\n" : copy_row(k, false);
        // Every third row has a quoted comma: for k = 0 the input "q,0",r must come out as q,0,r.
        // Quoted and plain rows alternate so that both kinds of parsing are compared.
        out += k % 3 == 0 ? "q," + n + ",r\r\n" : copy_row(k, true);
    }
    // The empty prefix runs the program directly, the other one under the emulator. Both runs are
    // held to the same expected bytes, so they also agree with each other.
    for (const std::vector<std::string>& emulated : {std::vector<std::string>{}, {qemu, "-cpu", "Nehalem"}}) {
        SCOPED_TRACE(emulated.empty() ? "here" : "emulated without AVX");
        ScratchDir scratch;
        write_file(scratch.path + "/in", in);
        std::vector<std::string> args = emulated;
        args.insert(args.end(), {program_path("colcopy"), "in", "out"});
        // The first element is the program to start and the rest are its arguments: here colcopy
        // itself, or qemu with colcopy's path among its arguments.
        RunResult run = run_program(args[0], {args.begin() + 1, args.end()}, {.directory = scratch.path});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, "");
        // EXPECT_TRUE on the comparison keeps a failure from printing two texts of some 60000
        // bytes each.
        EXPECT_TRUE(read_file(scratch.path + "/out") == out) << "the output differs";
    }
#endif
}

TEST(ColumnTools, AFullDiskIsReported)
{
    // Linux's /dev/full opens normally and fails each write with "no space left", so the message
    // expected below comes from writing and not from opening.
    if (!std::ofstream("/dev/full").is_open())
        GTEST_SKIP() << "no /dev/full here (Windows has none; wine maps Linux's)";
    for (const char* program : {"colcopy", "colmerge", "colmerge2"}) {
        ScratchDir scratch;
        const std::string& dir = scratch.path;
        write_file(dir + "/in", "a,b\r\n");
        // Written for the merging programs, with one file as both inputs; colcopy takes a single
        // input, so the first name is dropped for it.
        std::vector<std::string> args = {"in", "in", "/dev/full"};
        if (std::string(program) == "colcopy")
            args.erase(args.begin());
        RunResult run = run_program(program, args, {.directory = dir});
        EXPECT_EQ(run.exit_code, 2) << program;
        EXPECT_EQ(run.out, "Disk full\n") << program;
    }
}

// /proc/self/cmdline reports a size of 0 and holds the arguments, each ended by a NUL,
// which separates fields: all is read, and the first two are the copy.
TEST(Colcopy, CopiesAFileThatReportsNoSize)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /proc";
#endif
    ScratchDir scratch;
    // Argument 0 is fixed because it becomes the first field of the file read; otherwise the
    // expected output would depend on where the program was built. The third argument, "out", is
    // the third field and is not copied.
    RunResult run = run_program("colcopy", {"/proc/self/cmdline", "out"},
                                {.argv0 = "colcopy", .directory = scratch.path});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(scratch.path + "/out"), "colcopy,/proc/self/cmdline\r\n");
}

// A new output is an ordinary file: read and write for all, less the umask. An
// existing output keeps its mode, however odd.
// Into a pipe, a table written to /dev/stdout goes through standard output itself,
// after the names that "+" had the program print before it.
TEST(ColumnTools, MessagesIntoAPipeComeInTheOrderMade)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/stdout";
#else
    ScratchDir scratch;
    write_file(scratch.path + "/in", "a,b,c\r\nd,e\r\n");
    // The names and the table share one pipe. If the messages waited in a buffer while the table
    // was written past it, the table would arrive first.
    RunResult run = run_program("colcopy", {"+", "in", "/dev/stdout"}, {.directory = scratch.path});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "Reading in\nWriting /dev/stdout\na,b\r\nd,e\r\n");
#endif
}

TEST(ColumnTools, CreateTheOutputAsTheUmaskAllows)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no umask and no permission bits";
#else
    struct Case {
        int umask;
        int old_mode;  // the mode of an existing output; -1: none
        unsigned mode;
    };
    // A new file gets 0666 without the umask's bits: 022 gives 0644, 027 gives 0640. The last two
    // rows start with modes that creation under their umask would not give (0644 and 0600), so
    // deleting and recreating the output would be noticed.
    const Case cases[] = {{022, -1, 0644}, {077, -1, 0600},   {0, -1, 0666},
                          {027, -1, 0640}, {022, 0604, 0604}, {077, 0672, 0672}};
    for (const char* program : {"colcopy", "colmerge", "colmerge2"}) {
        for (const Case& c : cases) {
            // The trace prints these numbers in decimal: umask 022 appears as 18 and mode 0604 as
            // 388.
            SCOPED_TRACE(std::string(program) + ", umask " + std::to_string(c.umask) + ", old mode " +
                         std::to_string(c.old_mode));
            ScratchDir scratch;
            const std::string& dir = scratch.path;
            write_file(dir + "/in", "a,b\r\n");
            if (c.old_mode >= 0) {
                write_file(dir + "/out", "old\r\n");
                // Set by chmod, which ignores the umask, so the old mode is exact whatever umask
                // the test itself runs under.
                ASSERT_EQ(chmod((dir + "/out").c_str(), static_cast<mode_t>(c.old_mode)), 0);
            }
            std::vector<std::string> args = {"in", "in", "out"};
            if (std::string(program) == "colcopy")
                args.erase(args.begin());
            RunResult run = run_program(program, args, {.directory = dir, .umask = c.umask});
            EXPECT_EQ(run.exit_code, 0);
            struct stat info {};
            ASSERT_EQ(stat((dir + "/out").c_str(), &info), 0);
            // The mask removes the file type from st_mode and keeps the permission, set-id and
            // sticky bits.
            EXPECT_EQ(info.st_mode & 07777, c.mode);
        }
    }
#endif
}

// -- colmerge and colmerge2

struct MergeCase {
    const char* what;
    std::vector<Given> given;
    std::vector<std::string> args;
    // Both programs get the same files and arguments. They need separate expectations because they
    // open their files in a different order, which shows in messages, failures and overlapping
    // names.
    Expect colmerge, colmerge2;
};

static const std::string rows3 = "a1,b1\r\na2,b2\r\na3,b3\r\n";

static std::vector<Given> files(const std::string& f1, const std::string& f2)
{
    return {{"f1", f1}, {"f2", f2}};
}

TEST(ColumnMerge, PairsColumnTwoOfFileOneWithColumnOneOfFileTwo)
{
    const std::vector<std::string> plain = {"f1", "f2", "out"};
    const std::string example = "b1,x1\r\nb2,x2\r\nb3,\r\n";
    // File 1 sets the number of rows: missing rows of file 2 give an empty second field and
    // surplus ones are dropped. colmerge loads both inputs before it opens the output. colmerge2
    // opens the output after file 1, then opens file 2 once for each row of file 1: three rows
    // give three "Reading f2" lines, and no rows mean that a missing file 2 goes unnoticed. So a
    // failure on file 2 leaves colmerge2's output empty, but colmerge's untouched.
    const std::vector<MergeCase> cases = {
        {"file 2 has fewer rows",
         files(rows3, "x1,y1\r\nx2,y2\r\n"),
         plain,
         {0, "", example},
         {0, "", example}},
        {"file 1 without rows, file 2 missing",
         {{"f1", ""}},
         plain,
         {2, "Can't open f2: No such file or directory\n", NO_FILE},
         {0, "", ""}},
        {"file 1 without rows", files("", "x\r\n"), plain, {0, "", ""}, {0, "", ""}},
        {"file 1 as both inputs",
         {{"f1", "a,b\r\nc,d,e\r\nf\r\n"}},
         {"f1", "f1", "out"},
         {0, "", "b,a\r\nd,c\r\n,f\r\n"},
         {0, "", "b,a\r\nd,c\r\n,f\r\n"}},
        {"rows of file 1 without a second field",
         files("a\r\n\r\nb,c\r\n", "x\r\ny\r\nz\r\n"),
         plain,
         {0, "", ",x\r\n,y\r\nc,z\r\n"},
         {0, "", ",x\r\n,y\r\nc,z\r\n"}},
        {"an empty row in file 2",
         files(rows3, "x,1\r\n\r\nz,3\r\n"),
         plain,
         {0, "", "b1,x\r\nb2,\r\nb3,z\r\n"},
         {0, "", "b1,x\r\nb2,\r\nb3,z\r\n"}},
        {"file 2 empty",
         files(rows3, ""),
         plain,
         {0, "", "b1,\r\nb2,\r\nb3,\r\n"},
         {0, "", "b1,\r\nb2,\r\nb3,\r\n"}},
        {"file 2 has more rows",
         files("a,b\r\n", "x\r\ny\r\nz\r\n"),
         plain,
         {0, "", "b,x\r\n"},
         {0, "", "b,x\r\n"}},
        {"quoted fields lose their quotes",
         files("\"p,q\",\"r,s\"\r\n", "\"t,u\",v\r\n"),
         plain,
         {0, "", "r,s,t,u\r\n"},
         {0, "", "r,s,t,u\r\n"}},
        {"the output names file 1",
         files(rows3, "x1\r\nx2\r\nx3\r\n"),
         {"f1", "f2", "f1"},
         {0, "", "b1,x1\r\nb2,x2\r\nb3,x3\r\n"},
         {0, "", "b1,x1\r\nb2,x2\r\nb3,x3\r\n"}},
        {"the output names file 2, which colmerge2 reads after emptying it",
         files(rows3, "x1\r\nx2\r\nx3\r\n"),
         {"f1", "f2", "f2"},
         {0, "", "b1,x1\r\nb2,x2\r\nb3,x3\r\n"},
         {0, "", "b1,\r\nb2,\r\nb3,\r\n"}},
        {"names after the third are ignored",
         files("a,b\r\n", "x\r\n"),
         {"f1", "f2", "out", "more"},
         {0, "", "b,x\r\n"},
         {0, "", "b,x\r\n"}},
        {"one switch names every open",
         files(rows3, "x1\r\n"),
         {"+", "f1", "f2", "out"},
         {0, "Reading f1\nReading f2\nWriting out\n", "b1,x1\r\nb2,\r\nb3,\r\n"},
         {0, "Reading f1\nWriting out\nReading f2\nReading f2\nReading f2\n", "b1,x1\r\nb2,\r\nb3,\r\n"}},
        {"no parameters", {}, {}, {2, colmerge_usage, NO_FILE}, {2, colmerge2_usage, NO_FILE}},
        {"two names",
         files("a,b\r\n", "x\r\n"),
         {"f1", "f2"},
         {2, colmerge_usage, NO_FILE},
         {2, colmerge2_usage, NO_FILE}},
        {"switches and two names",
         files("a,b\r\n", "x\r\n"),
         {"+", "+", "f1", "f2"},
         {2, colmerge_usage, NO_FILE},
         {2, colmerge2_usage, NO_FILE}},
        {"file 1 missing",
         {{"f2", "x\r\n"}},
         plain,
         {2, "Can't open f1: No such file or directory\n", NO_FILE},
         {2, "Can't open f1: No such file or directory\n", NO_FILE}},
        {"file 2 missing: colmerge2 has made the output already",
         {{"f1", "a,b\r\n"}},
         plain,
         {2, "Can't open f2: No such file or directory\n", NO_FILE},
         {2, "Can't open f2: No such file or directory\n", ""}},
        {"file 2 missing: colmerge2 has emptied the old output",
         {{"f1", "a,b\r\n"}, {"out", "old\r\n"}},
         plain,
         {2, "Can't open f2: No such file or directory\n", "old\r\n"},
         {2, "Can't open f2: No such file or directory\n", ""}},
        {"file 2 too large",
         files("a,b\r\n", std::string(65517, 'y')),
         plain,
         {2, "Can't open f2: Too great size of the data\n", NO_FILE},
         {2, "Can't open f2: Too great size of the data\n", ""}},
    };
    for (const MergeCase& c : cases) {
        // check() makes a new directory for each call, so colmerge2 does not see what colmerge
        // wrote, even where the output replaces an input.
        check(c.what, "colmerge", c.given, c.args, 3, c.colmerge);
        check(c.what, "colmerge2", c.given, c.args, 3, c.colmerge2);
    }
}

TEST(ColumnMerge, ADirectoryAsOutputIsRefused)
{
    for (const char* program : {"colmerge", "colmerge2"}) {
        // Both inputs can be loaded, so the output is the only thing left to refuse, and the
        // message is the same for either order of opening.
        std::vector<Given> given = files(rows3, "x\r\n");
        given.push_back({"out", DIRECTORY});
        check("directory", program, given, {"f1", "f2", "out"}, 3,
              {2, "Can't open out: Access denied\n", DIRECTORY});
    }
}

// Rows of fields joined as a table file whose last row has no line end.
static std::string table_of(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (size_t r = 0; r < rows.size(); r++) {
        // Fields are joined as they are, without quoting, so a field passed in must not contain a
        // comma, a quote or a line end.
        for (size_t f = 0; f < rows[r].size(); f++)
            text += (f > 0 ? "," : "") + rows[r][f];
        if (r + 1 < rows.size())
            text += "\r\n";
    }
    return text;
}

// Rows made by row(k) while they fit in 65516 bytes, the last one padded to that size.
template <class Row>
static std::vector<std::vector<std::string>> largest(Row row)
{
    std::vector<std::vector<std::string>> rows;
    size_t size = 0;
    // The margin of 40 is the most a row may take with its CR LF. The last pass starts at 65476 or
    // less and so ends at 65516 or less, which keeps the subtraction below from wrapping.
    for (int k = 0; size + 40 <= 65516; k++) {
        rows.push_back(row(k));
        // The 2 is the row's CR LF. Each of these rows has one in the joined text because the
        // padding row follows.
        size += table_of({rows.back()}).size() + 2;
    }
    // One field and no line end. It is 36 bytes long for rows1 and 23 for rows2 in the test below.
    rows.push_back({std::string(65516 - size, 'p')});
    return rows;
}

// Both inputs of the largest size, file 2 with fewer rows: many pieces of output,
// every row paired, the rows beyond file 2 with an empty second field.
TEST(ColumnMerge, MergesTheLargestInputs)
{
    auto rows1 = largest([](int k) { return std::vector<std::string>{"a", std::to_string(k), "c"}; });
    // Rows longer than those of file 1 fill the same size sooner: 3947 rows against 6660, padding
    // included.
    auto rows2 = largest([](int k) {
        const std::string n = std::to_string(k * 7);
        return std::vector<std::string>{"x" + n, "yyyyyyyy"};
    });
    std::string f1 = table_of(rows1), f2 = table_of(rows2);
    ASSERT_EQ(f1.size(), 65516u);
    ASSERT_EQ(f2.size(), 65516u);
    // Without this the case of a row beyond file 2 could drop out unnoticed if the row makers were
    // changed.
    ASSERT_LT(rows2.size(), rows1.size());
    std::string out;
    for (size_t i = 0; i < rows1.size(); i++) {
        // Only the padding row of file 1 lacks a second field. It also lies beyond file 2, so the
        // last line expected is a lone comma.
        std::string second = rows1[i].size() > 1 ? rows1[i][1] : "";
        // File 2's padding row counts as a row: its 23 letters stand beside the 3946 of file 1's
        // row with index 3946.
        std::string first = i < rows2.size() ? rows2[i][0] : "";
        out += second + "," + first + "\r\n";
    }
    for (const char* program : {"colmerge", "colmerge2"})
        check("65516 bytes each", program, files(f1, f2), {"f1", "f2", "out"}, 3, {0, "", out});
}
