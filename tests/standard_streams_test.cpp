// End to end: what a script gets when standard output fails or goes away, when the
// output file is standard output itself, and when a standard stream was closed before
// the program started. The programs whose answer is what they print end with exit
// code 2 once it could not be written, and say so in one line on standard error
// unless the reader has gone; the table tools and the timing programs keep their exit
// codes and write nothing there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/terminal.h"
#endif

#include "tests/support/run_program.h"

namespace {

// Where standard output goes in a case.
enum class Out { FULL, CLOSED, READER_GONE };

int open_for_writing(const std::string& path)
{
#ifdef _WIN32
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
#else
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
#endif
}

void close_fd(int fd)
{
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

// The write end of a pipe whose read end is already closed; -1 when none was made.
int pipe_without_reader()
{
    int ends[2];
#ifdef _WIN32
    if (_pipe(ends, 4096, _O_BINARY) != 0)
        return -1;
#else
    if (pipe(ends) != 0)
        return -1;
#endif
    close_fd(ends[0]);
    return ends[1];
}

// Runs program with standard output sent to out; empty skip_reason when it ran,
// otherwise why it could not.
RunResult run_into(Out out, const std::string& program, const std::vector<std::string>& args,
                   RunOptions options, std::string* skip_reason)
{
    options.capture_errors = true;
    int fd = -1;
    if (out == Out::FULL) {
        fd = open_for_writing("/dev/full");
        if (fd < 0) {
            *skip_reason = "no /dev/full here (Windows has none; wine maps Linux's)";
            return RunResult{-1, "", ""};
        }
    } else if (out == Out::READER_GONE) {
        fd = pipe_without_reader();
        if (fd < 0) {
            *skip_reason = "no pipe could be made";
            return RunResult{-1, "", ""};
        }
    }
    options.output_fd = fd;
    options.output_closed = out == Out::CLOSED;
    RunResult run = run_program(program, args, options);
    if (fd >= 0)
        close_fd(fd);
    return run;
}

std::string stepping_clock_copy(const std::string& program)
{
    return std::string(STEPPING_CLOCK_DIR) + "/" + program + "_stepping_clock";
}

}  // namespace

class LostOutput : public ::testing::TestWithParam<Out> {
  protected:
    // Runs program with its standard output lost as the parameter says.
    RunResult run(const std::string& program, const std::vector<std::string>& args, RunOptions options = {})
    {
        std::string skip;
        RunResult result = run_into(GetParam(), program, args, options, &skip);
        if (!skip.empty())
            skip_reason = skip;
        return result;
    }
    std::string skip_reason;
};

INSTANTIATE_TEST_SUITE_P(Outputs, LostOutput, testing::Values(Out::FULL, Out::CLOSED, Out::READER_GONE),
                         [](const testing::TestParamInfo<Out>& info) {
                             return std::string(info.param == Out::FULL     ? "Full"
                                                : info.param == Out::CLOSED ? "Closed"
                                                                            : "ReaderGone");
                         });

// Each program that answers on standard output, with that output lost: it still does
// its work, then ends with exit code 2, and standard error carries the one line, in
// the words the file errors use, unless the reader has gone. Read, the same runs give
// their own exit codes and nothing on standard error.
TEST_P(LostOutput, AnAnswerLostIsExitCodeTwo)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string table = scratch.path + "/t.csv";
    write_file(table, "a,b\r\nc,d\r\ne,f,g\r\n");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int exit_code;  // with the output read
    };
    const std::vector<Case> cases = {
        {"cellpick", {table}, 0},
        {"cellpick", {"+", table}, 0},
        {"cellpick", {scratch.path + "/missing"}, 2},  // the report is lost, the exit code is 2 anyway
        {"cellpick", {}, 2},  // the usage text
        {"argcount", {}, 0},
        {"arglist", {"a", "b"}, 0},
        {"arglist", {}, 2},
        {"progname", {}, 0},
        {"ZEPT", {"5"}, 1},
        {"ZEPT", {"0", "-3"}, 0},
        {"ZEPT", {"2", "1/0", "3"}, 2},
        {"ZEPT", std::vector<std::string>(3000, "1000+1"), 1},  // many blocks of output
    };
    const std::string line = GetParam() == Out::FULL     ? "Can't write standard output: Disk full\n"
                             : GetParam() == Out::CLOSED ? "Can't write standard output: Access denied\n"
                                                         : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args).substr(0, 60));
        RunResult lost = run(c.program, c.args);
        if (!skip_reason.empty())
            GTEST_SKIP() << skip_reason;
        EXPECT_EQ(lost.exit_code, 2) << "with the output read it is " << c.exit_code;
        EXPECT_EQ(lost.err, line);
        RunResult read = run_program(c.program, c.args, {.capture_errors = true});
        EXPECT_EQ(read.exit_code, c.exit_code);
        EXPECT_EQ(read.err, "");
    }
}

// A reader that takes the first line and goes, while far more is still to come than
// the pipe holds: the rest is lost without a word, and the exit code says so. (Wine
// reports such a pipe as not connected, where Windows says it is being closed.)
TEST(StandardOutput, AReaderThatLeavesEarlyIsExitCodeTwoWithoutALine)
{
    int ends[2];
#ifdef _WIN32
    // A Windows command line holds at most 32767 characters; the pipe 4096 bytes. The
    // read end stays the test's alone, or the child would hold the pipe open.
    std::vector<std::string> args(4000, "1000+1");
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY | _O_NOINHERIT), 0);
    auto read_byte = [&](char* c) { return _read(ends[0], c, 1) == 1; };
#else
    std::vector<std::string> args(20000, "1000+1");
    ASSERT_EQ(pipe(ends), 0);
    auto read_byte = [&](char* c) { return read(ends[0], c, 1) == 1; };
#endif
    std::string first;
    std::thread reader([&] {
        char c;
        while (read_byte(&c) && c != '\n')
            first += c;
        close_fd(ends[0]);
    });
    RunResult run = run_program("ZEPT", args, {.output_fd = ends[1], .capture_errors = true});
    close_fd(ends[1]);
    reader.join();
    if (!first.empty() && first.back() == '\r')  // a Windows line end
        first.pop_back();
    EXPECT_EQ(first, "1000+1 = 1001");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "");
}

// The table tools' answer is their output file, and the timing programs keep their
// exit code 0: messages lost on standard output change neither, and nothing goes to
// standard error.
TEST_P(LostOutput, LostMessagesChangeNoOtherExitCode)
{
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string output;  // the file "out"; empty: none is looked at
    };
    const std::vector<Case> cases = {
        {"colcopy", {"+", "f1", "out"}, "a,b\r\nc,d\r\n"},
        {"colmerge", {"+", "f1", "f2", "out"}, "b,x\r\nd,y\r\n"},
        {"colmerge2", {"+", "f1", "f2", "out"}, "b,x\r\nd,y\r\n"},
        {stepping_clock_copy("timer"), {}, ""},
        {stepping_clock_copy("stopwatch"), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ScratchDir scratch;
        write_file(scratch.path + "/f1", "a,b\r\nc,d\r\n");
        write_file(scratch.path + "/f2", "x\r\ny\r\n");
        RunResult lost = run(c.program, c.args, {.directory = scratch.path});
        if (!skip_reason.empty())
            GTEST_SKIP() << skip_reason;
        EXPECT_EQ(lost.exit_code, 0);
        EXPECT_EQ(lost.err, "");
        if (!c.output.empty()) {
            EXPECT_EQ(read_file(scratch.path + "/out"), c.output);
        }
    }
}

#ifndef _WIN32
// An output FIFO whose reader takes 10 bytes and leaves, while far more is to come
// than the FIFO holds: the write that fails is reported as every failed write is, with
// its reason, after the lines that "+" has the program print.
TEST(OutputFile, AFifoWhoseReaderLeavesIsAFailedWrite)
{
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    std::string f1, f2;
    for (int i = 0; i < 4000; i++) {
        f1 += "a,bbbbbbbbbb\r\n";
        f2 += "xxxxxxxxxx\r\n";
    }
    write_file(dir + "/f1", f1);
    write_file(dir + "/f2", f2);
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string taken;
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char bytes[10];
        size_t got = 0;
        while (fd >= 0 && got < sizeof bytes) {
            ssize_t n = read(fd, bytes + got, sizeof bytes - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        taken.assign(bytes, got);
        if (fd >= 0)
            close(fd);
    });
    RunResult run = run_program("colmerge", {"+", "f1", "f2", "fifo"},
                                {.directory = dir, .capture_errors = true, .time_limit = 60});
    reader.join();
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "Reading f1\nReading f2\nWriting fifo\nError32\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(taken, "bbbbbbbbbb");
}
#endif

// -- the output file is standard output itself

#ifndef _WIN32
namespace {

// What colmerge2 makes when file 2 is read afresh for each row and the output is
// standard output: its messages and its table's 2048-byte pieces in the order made.
// A piece is written as soon as a byte of a field fills it, or by the next step after
// a comma or a line end filled it; the line for file 2 comes right after the row's
// first field and its comma.
std::string merged_in_order(const std::vector<std::string>& firsts, const std::vector<std::string>& seconds,
                            const std::string& head, const std::string& per_row)
{
    std::string table;
    std::vector<size_t> message_at;  // where in the table each row's message comes
    for (size_t i = 0; i < firsts.size(); i++) {
        table += firsts[i] + ",";
        message_at.push_back(table.size());
        table += (i < seconds.size() ? seconds[i] : "") + "\r\n";
    }
    std::string out = head;
    size_t written = 0;
    for (size_t at : message_at) {
        while (written + 2048 < at) {
            out += table.substr(written, 2048);
            written += 2048;
        }
        out += per_row;
    }
    return out + table.substr(written);
}

}  // namespace
#endif

// Named as the output, standard output is written through itself, never opened again
// or truncated: into a file that holds it, and into a pipe, the messages and table
// pieces arrive in the order made, with more messages than one buffer holds.
TEST(OutputFile, StandardOutputNamedIsWrittenThroughItself)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/stdout; the same file as standard output is the next test";
#else
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    std::vector<std::string> firsts, seconds;
    std::string f1, f2;
    for (int i = 1; i <= 1500; i++) {
        firsts.push_back("k" + std::to_string(i));
        f1 += "a" + std::to_string(i) + "," + firsts.back() + "\r\n";
    }
    for (int i = 1; i <= 300; i++) {
        seconds.push_back("x" + std::to_string(i));
        f2 += seconds.back() + ",y\r\n";
    }
    write_file(dir + "/s1500.csv", f1);
    write_file(dir + "/s300.csv", f2);
    std::string copy_table;
    std::string copy_input;
    for (int i = 0; i < 3000; i++) {
        copy_input += "field" + std::to_string(i) + ",second,t\r\n";
        copy_table += "field" + std::to_string(i) + ",second\r\n";
    }
    write_file(dir + "/in", copy_input);
    ASSERT_GT(copy_table.size(), 47000u);
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string expected;
    };
    const std::string merged =
        merged_in_order(firsts, seconds, "Reading s1500.csv\nWriting /dev/stdout\n", "Reading s300.csv\n");
    ASSERT_GT(merged.size() - copy_table.size(), 8192u);
    const std::vector<Case> cases = {
        {"colmerge2", {"+", "s1500.csv", "s300.csv", "/dev/stdout"}, merged},
        {"colcopy", {"+", "in", "/dev/stdout"}, "Reading in\nWriting /dev/stdout\n" + copy_table},
        {"colcopy", {"+", "in", "/dev/fd/1"}, "Reading in\nWriting /dev/fd/1\n" + copy_table},
        {"colcopy", {"+", "in", "/proc/self/fd/1"}, "Reading in\nWriting /proc/self/fd/1\n" + copy_table},
        {"colcopy", {"in", "/dev/stdout"}, copy_table},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args));
        RunResult piped = run_program(c.program, c.args, {.directory = dir, .capture_errors = true});
        EXPECT_EQ(piped.exit_code, 0);
        EXPECT_EQ(piped.err, "");
        std::string path = dir + "/held";
        int fd = open_for_writing(path);
        ASSERT_GE(fd, 0);
        RunResult filed = run_program(c.program, c.args, {.directory = dir, .output_fd = fd});
        close_fd(fd);
        EXPECT_EQ(filed.exit_code, 0);
        EXPECT_EQ(piped.out.size(), c.expected.size());
        EXPECT_TRUE(piped.out == c.expected) << "into a pipe";
        EXPECT_TRUE(read_file(path) == piped.out) << "a file and a pipe get other bytes";
    }
#endif
}

// The output named as the very file standard output is open on, by its own name: that
// file is not opened again, so nothing written before is cut off or overwritten.
TEST(OutputFile, TheFileStandardOutputIsOpenOnIsWrittenThroughIt)
{
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    write_file(dir + "/in", "a,b,c\r\nd,e\r\n");
#ifdef _WIN32
    const std::string messages = "Reading in\r\nWriting held\r\n";
#else
    const std::string messages = "Reading in\nWriting held\n";
#endif
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "with the opens shown" : "quiet");
        std::string path = dir + "/held";
        int fd = open_for_writing(path);
        ASSERT_GE(fd, 0);
        std::vector<std::string> args = {"in", "held"};
        if (shown)
            args.insert(args.begin(), "+");
        RunResult run =
            run_program("colcopy", args, {.directory = dir, .output_fd = fd, .capture_errors = true});
        close_fd(fd);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(read_file(path), (shown ? messages : "") + "a,b\r\nd,e\r\n");
    }
}

// Standard output in a file of the same folder as the output, an existing file of its
// own: the output is opened by its name and replaced, and standard output keeps the
// messages.
TEST(OutputFile, AnotherFileBesideStandardOutputsIsOpenedByName)
{
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    write_file(dir + "/in", "a,b,c\r\nd,e\r\n");
    write_file(dir + "/other", "old bytes");
    int fd = open_for_writing(dir + "/held");
    ASSERT_GE(fd, 0);
    RunResult run = run_program("colcopy", {"+", "in", "other"},
                                {.directory = dir, .output_fd = fd, .capture_errors = true});
    close_fd(fd);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
#ifdef _WIN32
    EXPECT_EQ(read_file(dir + "/held"), "Reading in\r\nWriting other\r\n");
#else
    EXPECT_EQ(read_file(dir + "/held"), "Reading in\nWriting other\n");
#endif
    EXPECT_EQ(read_file(dir + "/other"), "a,b\r\nd,e\r\n");
}

#ifndef _WIN32
// A standard output that the parent opened for reading alone (1<file) cannot take the
// table: the file is opened by its name and written, and the messages are lost.
TEST(OutputFile, StandardOutputOpenForReadingOnlyIsNotTakenForTheOutput)
{
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    write_file(dir + "/in", "a,b,c\r\nd,e\r\n");
    write_file(dir + "/held", "old bytes");
    int fd = open((dir + "/held").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    RunResult run = run_program("colcopy", {"+", "in", "held"},
                                {.directory = dir, .output_fd = fd, .capture_errors = true});
    close(fd);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir + "/held"), "a,b\r\nd,e\r\n");
}

// On a terminal, where nothing waits, the same order.
TEST(OutputFile, StandardOutputNamedOnATerminal)
{
    ScratchDir scratch;
    write_file(scratch.path + "/in", "a,b,c\r\nd,e\r\n");
    TerminalRun run = run_on_terminal("colcopy", {"+", scratch.path + "/in", "/dev/stdout"});
    EXPECT_EQ(run.out, "Reading " + scratch.path + "/in\nWriting /dev/stdout\na,b\r\nd,e\r\n");
    EXPECT_EQ(run.exit_code, 0);
}

// -- standard streams closed at start

// A standard stream closed before the program started stays closed: no table file
// takes its descriptor, and named, it is a missing file.
TEST(ClosedStream, NamedIsAMissingFile)
{
    struct Case {
        std::string program;
        std::vector<std::string> args;
        bool input_closed;
        bool output_closed;
        int exit_code;
        std::string out;  // with standard output closed, nothing can be seen
        std::string table = {};  // the output file, after exit code 0
    };
    const std::string missing = ": No such file or directory\n";
    const std::vector<Case> cases = {
        {"colmerge", {"f1", "/dev/stdin", "out"}, true, false, 2, "Can't open /dev/stdin" + missing},
        {"colmerge2", {"f1", "/dev/fd/0", "out"}, true, false, 2, "Can't open /dev/fd/0" + missing},
        {"colcopy", {"/proc/self/fd/0", "out"}, true, false, 2, "Can't open /proc/self/fd/0" + missing},
        {"cellpick", {"/dev/stdin"}, true, false, 2, "Can't open /dev/stdin" + missing},
        {"colcopy", {"f1", "/dev/stdout"}, false, true, 2, ""},
        {"colcopy", {"f1", "/dev/fd/1"}, false, true, 2, ""},
        {"colmerge", {"f1", "f1", "/dev/stdin"}, true, false, 2, "Can't open /dev/stdin" + missing},
        // Closed streams still keep their descriptors from the files.
        {"colcopy", {"+", "f1", "out"}, true, false, 0, "Reading f1\nWriting out\n", "a,b\r\nc,d\r\n"},
        {"colmerge2", {"f1", "f1", "out"}, true, true, 0, "", "b,a\r\nd,c\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args) + (c.input_closed ? " <&-" : "") +
                     (c.output_closed ? " >&-" : ""));
        ScratchDir scratch;
        write_file(scratch.path + "/f1", "a,b\r\nc,d\r\n");
        RunResult run = run_program(c.program, c.args,
                                    {.directory = scratch.path,
                                     .input_closed = c.input_closed,
                                     .output_closed = c.output_closed,
                                     .capture_errors = true});
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        if (c.exit_code == 0) {
            EXPECT_EQ(read_file(scratch.path + "/out"), c.table);
        }
    }
}

// -- a file without a size of its own whose read fails

// /proc/self/mem reports no size and fails its read from the start (EIO): the open is
// announced, and the read's failure is its reason alone, as for a file with a size.
TEST(SizelessFile, AFailedReadIsReportedAtTheRead)
{
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"cellpick", {"/proc/self/mem"}, "Error05\n"},
        {"cellpick", {"+", "/proc/self/mem"}, "Reading /proc/self/mem\nError05\n"},
        {"colcopy", {"+", "/proc/self/mem", "out"}, "Reading /proc/self/mem\nError05\n"},
        {"colmerge2",
         {"+", "f1", "/proc/self/mem", "out"},
         "Reading f1\nWriting out\nReading /proc/self/mem\nError05\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args));
        ScratchDir scratch;
        write_file(scratch.path + "/f1", "a,b\r\n");
        RunResult run = run_program(c.program, c.args, {.directory = scratch.path, .capture_errors = true});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}
#endif
