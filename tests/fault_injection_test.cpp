// Faults end to end, as a script sees them: too many open files, a pipe as input, a
// failed heap request, a failed read, write or close, and output cut short by a file
// size limit or a closed pipe. Each fault must give its one message and exit code 2,
// and leave an output file that holds no more than the whole pieces written before.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/run_program.h"
#ifndef _WIN32  // the cases that only POSIX has
#include "tests/support/elf.h"
#endif

static const std::string NO_FILE = "(no such file)";  // as an expected output: none was made

struct Given {
    std::string name;
    std::string bytes;
};

struct Expect {
    int exit_code;
    std::string out;
    std::string output;  // the bytes of the file named "out", or NO_FILE
};

// The scratch directory's path, the given files made in it.
static const std::string& directory_with(const ScratchDir& scratch, const std::vector<Given>& given)
{
    for (const Given& g : given)
        write_file(scratch.path + "/" + g.name, g.bytes);
    return scratch.path;
}

// Compares a finished run in dir: exit code, standard output, the file "out", and that
// no file appeared besides the given ones and "out".
static void expect_run(const RunResult& run, const std::string& dir, const std::vector<Given>& given,
                       const Expect& expect)
{
    EXPECT_EQ(run.exit_code, expect.exit_code);
    EXPECT_EQ(run.out, expect.out);
    std::set<std::string> expected_entries;
    for (const Given& g : given)
        expected_entries.insert(g.name);
    if (expect.output != NO_FILE) {
        expected_entries.insert("out");
        std::string output = read_file(dir + "/out");
        EXPECT_EQ(output.size(), expect.output.size());
        EXPECT_TRUE(output == expect.output) << "the output differs";
    }
    EXPECT_EQ(directory_entries(dir), expected_entries);
}

// The parameters of a merge tool, f1 f2 out; colcopy copies f1 to out.
static std::vector<std::string> args_for(const std::string& program, std::vector<std::string> args)
{
    if (program == "colcopy" || program == "colcopy_faulty")
        args.erase(args.begin() + 1);
    return args;
}

#ifndef _WIN32
// True when the program has no dynamic loader, which would need descriptors of its own.
static bool is_static(const std::string& program)
{
    ElfFacts facts = elf_facts(read_file(program_path(program)));
    return facts.valid && !facts.interpreter;
}

// Under the sanitizers LeakSanitizer needs descriptors of its own at exit; it is kept
// out of a child that runs under a lowered open-file limit.
static RunResult run_with_few_files(const std::string& program, const std::vector<std::string>& args,
                                    const RunOptions& options)
{
    const char* old = std::getenv("ASAN_OPTIONS");
    std::string saved = old != nullptr ? old : "";
    setenv("ASAN_OPTIONS", (saved.empty() ? "" : saved + ":").append("detect_leaks=0").c_str(), 1);
    RunResult run = run_program(program, args, options);
    if (old != nullptr)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    return run;
}
#endif

// The cases below ask whether a program is static, which the ELF reader answers for
// the build's own kind of program on every architecture: 32- or 64-bit, either byte
// order, with or without a dynamic loader as the build links them.
TEST(ElfFacts, EveryProgramIsOfTheTestsOwnKind)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows programs are PE files";
#else
    ElfFacts own = elf_facts(read_file("/proc/self/exe"));
    ASSERT_TRUE(own.valid);
    EXPECT_EQ(own.wide, sizeof(void*) == 8);
    EXPECT_EQ(own.big_endian, std::endian::native == std::endian::big);
    for (const char* program : {"cellpick", "colcopy", "colmerge", "colmerge2", "ZEPT"}) {
        ElfFacts facts = elf_facts(read_file(program_path(program)));
        EXPECT_TRUE(facts.valid) << program;
        EXPECT_EQ(facts.wide, own.wide) << program;
        EXPECT_EQ(facts.big_endian, own.big_endian) << program;
        EXPECT_EQ(facts.machine, own.machine) << program;
        EXPECT_EQ(facts.interpreter, !BATCHKIT_PROGRAMS_STATIC) << program;
    }
    EXPECT_FALSE(elf_facts("#!/bin/sh\n").valid);
#endif
}

// -- too many open files

// Standard input, output and error take descriptors 0 to 2, so a limit of 3 leaves no
// descriptor, and a limit of 4 leaves one. colcopy and colmerge close every input
// before they create the output and never hold two files at once; colmerge2 keeps
// the output open while it reads file 2 afresh for each row.
#ifndef _WIN32
struct FileLimitCase {
    const char* what;
    std::string program;
    long limit;
    std::vector<Given> given;
    std::vector<std::string> args;
    Expect expect;
};

static const std::vector<Given> LIMIT_INPUTS = {{"f1", "a,b\r\nc,d\r\n"}, {"f2", "x\r\ny\r\n"}};
static const std::string NO_ROOM = ": Too many open files\n";

static void expect_file_limit_runs(const std::vector<FileLimitCase>& cases)
{
    for (const FileLimitCase& c : cases) {
        SCOPED_TRACE(c.program + " at " + std::to_string(c.limit) + ": " + c.what);
        ScratchDir scratch;
        const std::string& dir = directory_with(scratch, c.given);
        RunResult run = run_with_few_files(c.program, c.args, {.directory = dir, .open_file_limit = c.limit});
        expect_run(run, dir, c.given, c.expect);
    }
}
#endif

TEST(TooManyOpenFiles, NoDescriptorLeftFailsTheFirstOpen)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on open files to lower";
#else
    if (!qemu_program().empty())
        GTEST_SKIP() << "under qemu-user the limit of 3 holds for qemu itself, which then cannot open "
                        "its own libraries to start the program";
    const std::vector<FileLimitCase> cases = {
        {"no descriptor", "cellpick", 3, LIMIT_INPUTS, {"f1"}, {2, "Can't open f1" + NO_ROOM, NO_FILE}},
        {"no descriptor", "colcopy", 3, LIMIT_INPUTS, {"f1", "out"}, {2, "Can't open f1" + NO_ROOM, NO_FILE}},
        {"no descriptor",
         "colmerge",
         3,
         LIMIT_INPUTS,
         {"f1", "f2", "out"},
         {2, "Can't open f1" + NO_ROOM, NO_FILE}},
        {"no descriptor",
         "colmerge2",
         3,
         LIMIT_INPUTS,
         {"f1", "f2", "out"},
         {2, "Can't open f1" + NO_ROOM, NO_FILE}},
    };
    for (const FileLimitCase& c : cases)
        if (!is_static(c.program))
            GTEST_SKIP() << c.program << " is linked dynamically: its dynamic loader needs a descriptor "
                         << "to open the libraries";
    expect_file_limit_runs(cases);
#endif
}

TEST(TooManyOpenFiles, EachToolNeedsWhatItHoldsAtOnce)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on open files to lower";
#else
    const std::vector<Given> with_old_output = {{"f1", "a,b\r\n"}, {"f2", "x\r\n"}, {"out", "old\r\n"}};
    const std::vector<FileLimitCase> cases = {
        {"one descriptor is enough", "colcopy", 4, LIMIT_INPUTS, {"f1", "out"}, {0, "", "a,b\r\nc,d\r\n"}},
        {"one descriptor is enough",
         "colmerge",
         4,
         LIMIT_INPUTS,
         {"f1", "f2", "out"},
         {0, "", "b,x\r\nd,y\r\n"}},
        {"one descriptor: file 2 fails in the first row",
         "colmerge2",
         4,
         LIMIT_INPUTS,
         {"f1", "f2", "out"},
         {2, "Can't open f2" + NO_ROOM, ""}},
        {"one descriptor: the old output is emptied",
         "colmerge2",
         4,
         with_old_output,
         {"f1", "f2", "out"},
         {2, "Can't open f2" + NO_ROOM, ""}},
        {"one descriptor, with the opens shown",
         "colmerge2",
         4,
         LIMIT_INPUTS,
         {"+", "f1", "f2", "out"},
         {2, "Reading f1\nWriting out\nCan't open f2" + NO_ROOM, ""}},
        {"one descriptor: file 1 without rows never opens file 2",
         "colmerge2",
         4,
         {{"f1", ""}, {"f2", "x\r\n"}},
         {"f1", "f2", "out"},
         {0, "", ""}},
        {"two descriptors are enough",
         "colmerge2",
         5,
         LIMIT_INPUTS,
         {"f1", "f2", "out"},
         {0, "", "b,x\r\nd,y\r\n"}},
    };
    expect_file_limit_runs(cases);
#endif
}

// A standard input closed at start keeps descriptor 0 from the files, so the same
// limits hold: at 3 even the first file finds no room, which Linux answers EINVAL to
// the move above the standard streams; at 4 the file fits above them.
TEST(TooManyOpenFiles, AClosedStandardInputLeavesNoMoreRoom)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on open files to lower";
#else
    const std::vector<Given> inputs = {{"f1", "a,b\r\nc,d\r\n"}};
    struct Case {
        long limit;
        Expect expect;
    };
    const Case cases[] = {
        {3, {2, "Can't open f1: Too many open files\n", NO_FILE}},
        {4, {0, "", "a,b\r\nc,d\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        if (c.limit == 3 && !is_static("colcopy"))
            continue;  // its dynamic loader could not even open the libraries
        ScratchDir scratch;
        const std::string& dir = directory_with(scratch, inputs);
        RunResult run = run_with_few_files(
            "colcopy", {"f1", "out"}, {.directory = dir, .open_file_limit = c.limit, .input_closed = true});
        expect_run(run, dir, inputs, c.expect);
    }
#endif
}

// -- too little address space

#ifndef _WIN32
// Whether a run got as far as the program's own code: it ended with an exit code of
// its own, neither killed by the kernel at exec nor refused by it (the runner's 127).
static bool started(const RunResult& run)
{
    return run.exit_code == 0 || run.exit_code == 2;
}

static RunResult run_in_address_space(const std::string& program, const std::string& dir, long kib)
{
    return run_program(program, {"f1", "f2", "out"}, {.directory = dir, .address_space_limit = kib * 1024});
}

// The lowest limit of address space, in KiB and to 4 KiB, under which the program
// starts; 0 when it does not start under 64 MiB.
static long lowest_start(const std::string& program, const std::string& dir)
{
    long refused = 0;
    long starts = 64 * 1024;
    if (!started(run_in_address_space(program, dir, starts)))
        return 0;
    while (starts - refused > 4) {
        long middle = (refused + starts) / 2 / 4 * 4;
        (started(run_in_address_space(program, dir, middle)) ? starts : refused) = middle;
    }
    return starts;
}
#endif

// Under a lowered limit on address space (ulimit -v) a table tool does its work, or
// says "Out of memory" where the heap refuses a block and ends with exit code 2; it is
// never killed before it can say a word. colmerge2 starts where colmerge does: it has
// no large static buffers, and its copies of file 2's bytes come from the heap at the
// first load of file 2, where a shortage reads as for the table block.
TEST(TooLittleAddressSpace, Colmerge2StartsWhereColmergeDoesAndReportsEveryShortage)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on address space to lower";
#else
    if (!qemu_program().empty())
        GTEST_SKIP() << "qemu-user keeps the address-space limit from the program it runs (it ignores "
                        "setrlimit of RLIMIT_AS)";
    const std::vector<Given> inputs = {{"f1", "a,b\r\nc,d\r\n"}, {"f2", "x\r\ny\r\n"}};
    ScratchDir scratch;
    const std::string& dir = directory_with(scratch, inputs);
    const long colmerge = lowest_start("colmerge", dir);
    const long colmerge2 = lowest_start("colmerge2", dir);
    std::remove((dir + "/out").c_str());
    if (colmerge == 0 || colmerge2 == 0)
        GTEST_SKIP() << "the programs of this build do not start in 64 MiB of address space "
                        "(a sanitizer's runtime, an emulator)";
    // A few pages more for colmerge2's larger code; its copies alone are 128 KiB.
    EXPECT_LE(colmerge2, colmerge + 16)
        << "colmerge from " << colmerge << " KiB, colmerge2 from " << colmerge2;

    const std::string no_memory = ": Out of memory\n";
    const std::vector<std::pair<std::string, Expect>> outcomes = {
        {"done", {0, "", "b,x\r\nd,y\r\n"}},
        {"file 1", {2, "Can't open f1" + no_memory, NO_FILE}},
        {"the writer's buffer", {2, "Out of memory\n", NO_FILE}},
        {"file 2, with its copies", {2, "Can't open f2" + no_memory, ""}},
    };
    std::set<std::string> seen;
    for (long kib = colmerge2; kib <= colmerge2 + 1024; kib += 8) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        RunResult run = run_in_address_space("colmerge2", dir, kib);
        auto outcome = std::find_if(outcomes.begin(), outcomes.end(), [&](const auto& o) {
            return o.second.exit_code == run.exit_code && o.second.out == run.out;
        });
        if (outcome == outcomes.end()) {
            ADD_FAILURE() << "exit code " << run.exit_code << ", " << testing::PrintToString(run.out);
            continue;
        }
        seen.insert(outcome->first);
        expect_run(run, dir, inputs, outcome->second);
        std::remove((dir + "/out").c_str());
    }
    EXPECT_EQ(seen.count("done"), 1u);
    // From the limit at which it starts, colmerge2 has room for file 1 and the writer;
    // a limit a little higher is too low for file 2's copies, a higher one enough. So it
    // goes where every block is mapped on its own, as the programs' heap does against
    // musl. glibc's start-up takes a heap of its own before main (and dies where it
    // cannot), whose room then holds the copies too: there, every run was one of the
    // outcomes, which is what matters.
    if (BATCHKIT_PROGRAMS_MUSL) {
        EXPECT_EQ(seen.count("file 2, with its copies"), 1u);
    }
#endif
}

// -- a pipe as input

#ifndef _WIN32
// Writes bytes to fd from a thread of its own and closes it; a reader that stops
// early ends the writing.
//
// FIFO_WRITER_NOTE: a thread that opens a FIFO while the test forks a program names
// it relative to a directory descriptor. Under qemu-user with a sysroot (-L), qemu
// looks every absolute path up in the sysroot under a lock, and a fork at that moment
// leaves the child waiting for that lock for ever.
static std::thread feeder(int fd, const std::string& bytes)
{
    return std::thread([fd, &bytes] {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0)
                break;
            done += static_cast<size_t>(put);
        }
        close(fd);
    });
}
#endif

// A pipe, a FIFO or /dev/stdin, loads like a file of its bytes, read once; opened
// again, it gives the same bytes.
TEST(PipeAsInput, LoadsLikeAFileOfItsBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs and no /dev/stdin";
#else
    std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading must not end the test
    struct Case {
        const char* what;
        std::string program;
        std::string fed;  // the bytes that go into the pipe
        std::vector<Given> given;
        std::vector<std::string> args;  // "fifo" is the FIFO, /dev/stdin the pipe on standard input
        Expect expect;
    };
    const std::string rows = "a1,b1,c1\r\na2,b2\r\n";
    const std::string too_large = std::string(65517, 'z');
    const std::vector<Case> cases = {
        {"a FIFO", "colcopy", rows, {}, {"fifo", "out"}, {0, "", "a1,b1\r\na2,b2\r\n"}},
        {"standard input", "colcopy", rows, {}, {"/dev/stdin", "out"}, {0, "", "a1,b1\r\na2,b2\r\n"}},
        {"an empty pipe", "colcopy", "", {}, {"/dev/stdin", "out"}, {0, "", ""}},
        {"shown as read",
         "colcopy",
         rows,
         {},
         {"+", "/dev/stdin", "out"},
         {0, "Reading /dev/stdin\nWriting out\n", "a1,b1\r\na2,b2\r\n"}},
        {"too large: no output is made",
         "colcopy",
         too_large,
         {},
         {"/dev/stdin", "out"},
         {2, "Can't open /dev/stdin: Too great size of the data\n", NO_FILE}},
        {"too large: no output is made",
         "colmerge",
         too_large,
         {{"f2", "x\r\n"}},
         {"fifo", "f2", "out"},
         {2, "Can't open fifo: Too great size of the data\n", NO_FILE}},
        {"a FIFO as file 1",
         "colmerge",
         rows,
         {{"f2", "x1\r\nx2\r\n"}},
         {"fifo", "f2", "out"},
         {0, "", "b1,x1\r\nb2,x2\r\n"}},
        {"a FIFO as file 2",
         "colmerge",
         "x1\r\nx2\r\n",
         {{"f1", rows}},
         {"f1", "fifo", "out"},
         {0, "", "b1,x1\r\nb2,x2\r\n"}},
        {"standard input as file 2",
         "colmerge",
         "x1\r\nx2\r\n",
         {{"f1", rows}},
         {"f1", "/dev/stdin", "out"},
         {0, "", "b1,x1\r\nb2,x2\r\n"}},
        {"standard input as both files: file 2 reads the same bytes",
         "colmerge",
         rows,
         {},
         {"/dev/stdin", "/dev/stdin", "out"},
         {0, "", "b1,a1\r\nb2,a2\r\n"}},
        {"standard input as file 1",
         "colmerge2",
         rows,
         {{"f2", "x1\r\nx2\r\n"}},
         {"/dev/stdin", "f2", "out"},
         {0, "", "b1,x1\r\nb2,x2\r\n"}},
        // colmerge2 opens file 2 once for each row of file 1: a pipe gives the bytes it
        // gave the first time, and a FIFO is not opened again.
        {"a FIFO as file 2, opened once",
         "colmerge2",
         "x1\r\nx2\r\nx3\r\n",
         {{"f1", rows + "a3,b3\r\n"}},
         {"+", "f1", "fifo", "out"},
         {0, "Reading f1\nWriting out\nReading fifo\nReading fifo\nReading fifo\n",
          "b1,x1\r\nb2,x2\r\nb3,x3\r\n"}},
        {"standard input as file 2, read once",
         "colmerge2",
         "x1\r\nx2\r\nx3\r\n",
         {{"f1", rows + "a3,b3\r\n"}},
         {"f1", "/dev/stdin", "out"},
         {0, "", "b1,x1\r\nb2,x2\r\nb3,x3\r\n"}},
        {"standard input as both files",
         "colmerge2",
         rows,
         {},
         {"/dev/stdin", "/dev/stdin", "out"},
         {0, "", "b1,a1\r\nb2,a2\r\n"}},
        {"a FIFO as both files",
         "colmerge2",
         rows,
         {},
         {"fifo", "fifo", "out"},
         {0, "", "b1,a1\r\nb2,a2\r\n"}},
        {"a FIFO too large as file 2",
         "colmerge2",
         too_large,
         {{"f1", rows}},
         {"f1", "fifo", "out"},
         {2, "Can't open fifo: Too great size of the data\n", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + ": " + c.what);
        ScratchDir scratch;
        const std::string& dir = directory_with(scratch, c.given);
        bool fifo = std::find(c.args.begin(), c.args.end(), "fifo") != c.args.end();
        int pipe_fds[2] = {-1, -1};
        RunOptions options{.directory = dir, .time_limit = 60};
        std::thread writer;
        if (fifo) {
            ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
            // Opened by a name relative to the directory (FIFO_WRITER_NOTE).
            int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(dir_fd, 0);
            writer = std::thread([dir_fd, &c] {
                int fd = openat(dir_fd, "fifo", O_WRONLY | O_CLOEXEC);
                close(dir_fd);
                if (fd >= 0)
                    feeder(fd, c.fed).join();
            });
        } else {
            ASSERT_EQ(pipe(pipe_fds), 0);
            writer = feeder(pipe_fds[1], c.fed);
            options.input_fd = pipe_fds[0];
        }
        RunResult run = run_program(c.program, c.args, options);
        if (pipe_fds[0] >= 0)
            close(pipe_fds[0]);  // a writer still blocked on a full pipe gives up
        writer.join();
        std::vector<Given> present = c.given;
        if (fifo)
            present.push_back({"fifo", ""});
        expect_run(run, dir, present, c.expect);
    }
#endif
}

// A shell's process substitution, colmerge2 f1 <(cat f2) out, as a user types it:
// colmerge2 writes what colmerge writes for the regular file f2.
TEST(PipeAsInput, ColmergeTwoGivesColmergesOutputForAProcessSubstitution)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no process substitution";
#endif
    std::string many_rows;
    for (int k = 0; many_rows.size() < 65000; k++) {
        const std::string n = std::to_string(k);
        many_rows += "x" + n + ",y\r\n";
    }
    std::string rows1;
    for (int k = 0; k < 300; k++) {
        const std::string n = std::to_string(k);
        rows1 += "a,b" + n + "\r\n";
    }
    const std::vector<std::string> files2 = {"x1\r\nx2\r\n", "", many_rows};
    for (const std::string& f2 : files2) {
        SCOPED_TRACE("file 2 of " + std::to_string(f2.size()) + " bytes");
        ScratchDir scratch;
        const std::string& dir = directory_with(scratch, {{"f1", rows1}, {"f2", f2}});
        RunResult oracle = run_program("colmerge", {"f1", "f2", "expected"}, {.directory = dir});
        // $1: under qemu-user, the emulator that starts a program of the target.
        RunResult run = run_program(
            "/bin/bash", {"-c", "exec $1 \"$0\" f1 <(cat f2) out", program_path("colmerge2"), qemu_program()},
            {.directory = dir, .time_limit = 60});
        EXPECT_EQ(run.exit_code, oracle.exit_code);
        EXPECT_EQ(run.out, oracle.out);
        EXPECT_TRUE(read_file(dir + "/out") == read_file(dir + "/expected")) << "the outputs differ";
    }
}

// -- failures through a substituted platform

// A copy of the program whose platform fails the call that fault names (see
// tests/fakes/chosen_faults.cpp), run in dir. The faults below use error number 31,
// which the messages name on neither system (EMLINK on Linux, a failed device on
// Windows), so it is shown by its digits.
static RunResult run_faulty(const std::string& program, const std::string& fault,
                            const std::vector<std::string>& args, const std::string& dir)
{
    set_environment("BATCHKIT_FAULT", fault.c_str());
    RunResult run =
        run_program(std::string(FAULTY_DIR) + "/" + program + "_faulty", args, {.directory = dir});
    set_environment("BATCHKIT_FAULT", nullptr);
    return run;
}

// Heap requests come in program order: each table block as its file is loaded, and
// the writer's buffer, which out_open takes before it creates the output. Reads,
// writes and closes likewise: one read per loaded file, one write per piece.
TEST(SubstitutedFaults, EachGivesItsMessageAndLeavesNoPartialOutput)
{
    struct Case {
        const char* what;
        std::string program;
        std::string fault;
        Expect expect;
    };
    const std::vector<Given> inputs = {{"f1", "a,b\r\nc,d\r\n"}, {"f2", "x\r\ny\r\n"}};
    const std::string no_memory = ": Out of memory\n";
    const std::vector<Case> cases = {
        {"the table block", "cellpick", "heap 1", {2, "Can't open f1" + no_memory, NO_FILE}},
        {"the table block", "colcopy", "heap 1", {2, "Can't open f1" + no_memory, NO_FILE}},
        {"the writer's buffer", "colcopy", "heap 2", {2, "Out of memory\n", NO_FILE}},
        {"the table block of file 2", "colmerge", "heap 2", {2, "Can't open f2" + no_memory, NO_FILE}},
        {"the writer's buffer", "colmerge", "heap 3", {2, "Out of memory\n", NO_FILE}},
        {"the writer's buffer", "colmerge2", "heap 2", {2, "Out of memory\n", NO_FILE}},
        {"the copies of file 2's bytes, at its first load",
         "colmerge2",
         "heap 3",
         {2, "Can't open f2" + no_memory, ""}},
        {"file 2 in the first row", "colmerge2", "heap 4", {2, "Can't open f2" + no_memory, ""}},
        {"file 2 in the second row, read as in the first",
         "colmerge2",
         "heap 5",
         {2, "Can't open f2" + no_memory, ""}},
        {"a request beyond those made", "colmerge2", "heap 6", {0, "", "b,x\r\nd,y\r\n"}},
        {"reading the input", "cellpick", "read 1 31", {2, "Error31\n", NO_FILE}},
        {"reading the input", "colcopy", "read 1 31", {2, "Error31\n", NO_FILE}},
        {"reading file 2", "colmerge", "read 2 31", {2, "Error31\n", NO_FILE}},
        {"reading file 2", "colmerge2", "read 2 31", {2, "Error31\n", ""}},
        {"reading file 2, with a number of three digits", "colmerge2", "read 3 121", {2, "Error121\n", ""}},
        {"the length of the input", "colcopy", "length 1 31", {2, "Error31\n", NO_FILE}},
        {"writing the one piece", "colcopy", "write 1 31", {2, "Error31\n", ""}},
        {"closing the output, whose bytes are all written",
         "colcopy",
         "close 2 31",
         {2, "Error31\n", "a,b\r\nc,d\r\n"}},
        {"closing the input", "colmerge", "close 1 31", {2, "Error31\n", NO_FILE}},
        {"a fault chosen beyond the calls made", "colcopy", "read 2 31", {0, "", "a,b\r\nc,d\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + ", " + c.fault + ": " + c.what);
        ScratchDir scratch;
        const std::string& dir =
            directory_with(scratch, c.program == "cellpick" ? std::vector<Given>{inputs[0]} : inputs);
        std::vector<std::string> args = c.program == "cellpick" ? std::vector<std::string>{"f1"}
                                                                : args_for(c.program, {"f1", "f2", "out"});
        RunResult run = run_faulty(c.program, c.fault, args, dir);
        expect_run(run, dir, c.program == "cellpick" ? std::vector<Given>{inputs[0]} : inputs, c.expect);
    }
}

// -- faults part way through a large output

static const int LARGE_ROWS = 1000;

static std::string large_input()
{
    std::string text;
    for (int k = 1; k <= LARGE_ROWS; k++) {
        const std::string n = std::to_string(k);
        text += "a" + n + ",b" + n + ",c\r\n";
    }
    return text;
}

static std::string large_file2()
{
    std::string text;
    for (int k = 1; k <= LARGE_ROWS; k++) {
        const std::string n = std::to_string(k);
        text += "x" + n + "\r\n";
    }
    return text;
}

// What each tool writes for the large inputs, one text per output row.
static std::vector<std::string> large_output_rows(const std::string& program)
{
    std::vector<std::string> rows;
    for (int k = 1; k <= LARGE_ROWS; k++) {
        std::string n = std::to_string(k);
        rows.push_back(program == "colcopy" ? "a" + n + ",b" + n + "\r\n" : "b" + n + ",x" + n + "\r\n");
    }
    return rows;
}

static std::string joined(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += row;
    return text;
}

static const std::vector<Given> large_inputs = {{"f1", large_input()}, {"f2", large_file2()}};

// A file size limit stops the output where it lies: the user sees "Disk full", as on
// a full disk, and the file keeps the bytes up to the limit. At a multiple of 2048
// these are whole pieces; elsewhere the piece that crossed the limit is cut there.
TEST(InterruptedOutput, AFileSizeLimitIsADiskFull)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit";
#else
    for (const char* program : {"colcopy", "colmerge", "colmerge2"}) {
        std::string full = joined(large_output_rows(program));
        ASSERT_GT(full.size(), 5 * 2048u);
        ASSERT_NE(full.size() % 2048, 0u);
        struct Case {
            const char* what;
            long limit;
            Expect expect;
        };
        const std::vector<Case> cases = {
            {"one piece", 2048, {2, "Disk full\n", full.substr(0, 2048)}},
            {"two pieces", 4096, {2, "Disk full\n", full.substr(0, 4096)}},
            {"inside the third piece", 5000, {2, "Disk full\n", full.substr(0, 5000)}},
            {"inside the last piece",
             static_cast<long>(full.size()) - 1,
             {2, "Disk full\n", full.substr(0, full.size() - 1)}},
            {"exactly the output", static_cast<long>(full.size()), {0, "", full}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program) + ": " + c.what);
            ScratchDir scratch;
            const std::string& dir = directory_with(scratch, large_inputs);
            RunResult run = run_program(program, args_for(program, {"f1", "f2", "out"}),
                                        {.directory = dir, .file_size_limit = c.limit});
            expect_run(run, dir, large_inputs, c.expect);
        }
    }
#endif
}

// colmerge2 loads file 2 once per row, after the output exists: a fault in row k
// leaves the whole 2048-byte pieces of what the writer was given before, which is
// every earlier row and the first field of row k. The rest is never written.
TEST(InterruptedOutput, AFaultInALaterRowKeepsTheWholePieces)
{
    const std::vector<std::string> rows = large_output_rows("colmerge2");
    // Row 393 begins just after a piece that its own first field sends out; the first
    // field of row 765 fills a piece to its last byte and sends it out at once.
    for (int k : {1, 2, 393, 765, 766, LARGE_ROWS}) {
        const std::string& row = rows[static_cast<size_t>(k) - 1];
        std::string given = joined({rows.begin(), rows.begin() + (k - 1)}) + row.substr(0, row.find(','));
        std::string kept = given.substr(0, given.size() / 2048 * 2048);
        // Heap request 1 is file 1, 2 the writer's buffer, 3 the copies of file 2's
        // bytes at its first load, 3 + k file 2 in row k. Open 1 is file 1, 2 the
        // output, 2 + k file 2 in row k. Read, length and close 1 are file 1, 1 + k
        // file 2 in row k. From row 2 on, file 2 has the bytes of the row before.
        struct Fault {
            std::string fault;
            std::string out;
        };
        for (const Fault& f : {Fault{"heap " + std::to_string(3 + k), "Can't open f2: Out of memory\n"},
                               Fault{"open " + std::to_string(2 + k) + " 31", "Can't open f2: Error31\n"},
                               Fault{"length " + std::to_string(1 + k) + " 31", "Error31\n"},
                               Fault{"read " + std::to_string(1 + k) + " 31", "Error31\n"},
                               Fault{"close " + std::to_string(1 + k) + " 31", "Error31\n"}}) {
            SCOPED_TRACE("row " + std::to_string(k) + ", " + f.fault);
            ScratchDir scratch;
            const std::string& dir = directory_with(scratch, large_inputs);
            RunResult run = run_faulty("colmerge2", f.fault, {"f1", "f2", "out"}, dir);
            expect_run(run, dir, large_inputs, {2, f.out, kept});
        }
    }
}

// A write that fails outright part way: the pieces before it stay, the failing piece
// and what is still buffered are lost.
TEST(InterruptedOutput, AFailedWriteKeepsThePiecesBeforeIt)
{
    for (const char* program : {"colcopy", "colmerge", "colmerge2"}) {
        std::string full = joined(large_output_rows(program));
        for (int piece : {1, 3, static_cast<int>(full.size() / 2048) + 1}) {
            SCOPED_TRACE(std::string(program) + ", piece " + std::to_string(piece));
            ScratchDir scratch;
            const std::string& dir = directory_with(scratch, large_inputs);
            RunResult run = run_faulty(program, "write " + std::to_string(piece) + " 31",
                                       args_for(program, {"f1", "f2", "out"}), dir);
            expect_run(run, dir, large_inputs, {2, "Error31\n", full.substr(0, 2048 * (piece - 1))});
        }
    }
}

// With standard output closed, the first file opened would take its descriptor and
// the console's messages would land in it. The output must hold only the table.
TEST(InterruptedOutput, AClosedStandardOutputNeverReachesTheOutputFile)
{
    const std::vector<Given> given = {{"f1", "a,b\r\nc,d\r\n"}, {"f2", "x\r\ny\r\n"}};
    struct Case {
        std::string program;
        std::vector<std::string> args;
        Expect expect;
    };
    const std::vector<Case> cases = {
        {"colcopy", {"+", "f1", "out"}, {0, "", "a,b\r\nc,d\r\n"}},
        {"colmerge", {"+", "f1", "f2", "out"}, {0, "", "b,x\r\nd,y\r\n"}},
        {"colmerge2", {"+", "f1", "f2", "out"}, {0, "", "b,x\r\nd,y\r\n"}},
        {"colmerge2", {"+", "f1", "missing", "out"}, {2, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args));
        ScratchDir scratch;
        const std::string& dir = directory_with(scratch, given);
        RunResult run = run_program(c.program, c.args, {.directory = dir, .output_closed = true});
        expect_run(run, dir, given, c.expect);
    }
}

// -- ZEPT with its output cut off

struct ZeptCase {
    std::vector<std::string> args;
    int exit_code;  // as with its output read
};

static const std::vector<ZeptCase> zept_cases = {
    {{"1+2"}, 1}, {{"0", "-3"}, 0}, {{"2", "1/0", "3"}, 2}, {{}, 2},  // the usage text
};

// With nowhere to write, ZEPT's answer is lost, and its exit code says so: 2, whatever
// the values, with the reason on standard error.
TEST(InterruptedOutput, ZeptWithItsOutputClosedEndsWithTwo)
{
    for (const ZeptCase& c : zept_cases) {
        RunResult run = run_program("ZEPT", c.args, {.output_closed = true, .capture_errors = true});
        EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, "Can't write standard output: Access denied\n") << testing::PrintToString(c.args);
    }
}

// Standard output redirected to a file that reaches the file size limit: the lines
// beyond it are lost, and ZEPT ends with exit code 2 as for a full disk, not by
// SIGXFSZ.
TEST(InterruptedOutput, ZeptBeyondAFileSizeLimitEndsWithTwo)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit";
#else
    ScratchDir scratch;
    std::string path = scratch.path + "/out";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    RunResult run = run_program("ZEPT", std::vector<std::string>(2000, "1000+1"),
                                {.file_size_limit = 4096, .output_fd = fd, .capture_errors = true});
    close(fd);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "Can't write standard output: Disk full\n");
    EXPECT_EQ(read_file(path).size(), 4096u);
#endif
}

// A pipe whose reader has gone: whether it starts with SIGPIPE at its default or
// ignored, ZEPT is not ended by the signal; its answer is lost, the exit code is 2, and
// nothing is said, as the reader went on purpose.
TEST(InterruptedOutput, ZeptIntoAPipeWithoutReader)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no SIGPIPE";
#else
    for (const ZeptCase& c : zept_cases) {
        for (bool ignored : {false, true}) {
            int pipe_fds[2];
            ASSERT_EQ(pipe(pipe_fds), 0);
            close(pipe_fds[0]);
            RunResult run =
                run_program("ZEPT", c.args,
                            {.output_fd = pipe_fds[1], .capture_errors = true, .sigpipe_ignored = ignored});
            close(pipe_fds[1]);
            EXPECT_EQ(run.exit_code, 2)
                << testing::PrintToString(c.args) << (ignored ? " with SIGPIPE ignored" : "");
            EXPECT_EQ(run.err, "");
        }
    }
#endif
}

// A reader that takes the first line and goes, while far more is still to come than
// the pipe holds.
TEST(InterruptedOutput, ZeptIntoAPipeClosedAfterTheFirstLine)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no SIGPIPE";
#else
    std::vector<std::string> args(20000, "1000+1");
    for (bool ignored : {false, true}) {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        std::string first;
        std::thread reader([&] {
            char c;
            while (read(pipe_fds[0], &c, 1) == 1 && c != '\n')
                first += c;
            close(pipe_fds[0]);
        });
        RunResult run = run_program("ZEPT", args, {.output_fd = pipe_fds[1], .sigpipe_ignored = ignored});
        close(pipe_fds[1]);
        reader.join();
        EXPECT_EQ(first, "1000+1 = 1001");
        EXPECT_EQ(run.exit_code, 2) << (ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
    }
#endif
}
