// End to end: what a program inherits from whatever started it (a shell, make, cron, a
// runtime) and keeps across exec: signals blocked or ignored, a standard input that is
// a socket, and a standard output in non-blocking mode. In each state a program gives
// the bytes and the exit code of a plain start, or says why it cannot.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "tests/support/run_program.h"
#include "tests/support/sanitizers.h"

namespace {

#ifndef _WIN32
// What a script sees of a run: its exit code, its standard output byte for byte, its
// standard error, and the output file of a table tool.
struct Seen {
    int exit_code;
    std::string out;
    std::string err;
    std::string output;
};

bool operator==(const Seen& a, const Seen& b)
{
    return a.exit_code == b.exit_code && a.out == b.out && a.err == b.err && a.output == b.output;
}
#endif

std::string table_of(int rows, const std::string& third_second)
{
    std::string table;
    for (int k = 0; k < rows; k++) {
        std::string n = std::to_string(k);
        table += k % 3 == 0 ? "\"q," + n + "\",r" + n + "\r\n"
                            : "a" + n + "," + (k == 2 ? third_second : "b" + n) + ",c\r\n";
    }
    return table;
}

}  // namespace

// -- SIGILL, which the processor probe raises on a processor without AVX2

#ifndef _WIN32
namespace {

// A way to run the programs: directly, or through an emulator or a checker.
struct Starter {
    std::string what;
    std::vector<std::string> command;  // empty: directly
};

// The ways to run a table tool here besides the direct one: qemu-x86_64 as a processor
// without AVX2 (its Nehalem model), where the probe raises SIGILL, and valgrind, which
// runs every instruction itself. Each one that cannot serve here adds why to missing.
std::vector<Starter> other_starters(std::vector<std::string>& missing)
{
    std::vector<Starter> starters;
#if defined(BUILT_WITH_ADDRESS_SANITIZER)
    missing.push_back("AddressSanitizer's shadow memory fits neither qemu-x86_64 nor valgrind");
#else
#if defined(__x86_64__)
    const std::string qemu = "/usr/bin/qemu-x86_64";
    if (!file_exists(qemu))
        missing.push_back("no " + qemu + " (Debian: qemu-user)");
    else if (run_program(qemu, {"-cpu", "Nehalem", program_path("colcopy")}).exit_code != 2)
        missing.push_back("qemu-x86_64 does not run this build's programs");
    else
        starters.push_back({"without AVX2", {qemu, "-cpu", "Nehalem"}});
#else
    missing.push_back("the probe that raises SIGILL is for x86-64");
#endif
    // Without a tool of its own: memcheck finds fault with a static glibc's start.
    const std::string valgrind = "/usr/bin/valgrind";
    if (!qemu_program().empty())
        missing.push_back("valgrind cannot run the programs of another architecture");
    else if (!file_exists(valgrind))
        missing.push_back("no " + valgrind + " (Debian: valgrind)");
    else if (run_program(valgrind, {"-q", "--tool=none", program_path("colcopy")}).exit_code != 2)
        missing.push_back("valgrind does not run this build's programs (as with clang++'s DWARF 5)");
    else
        starters.push_back({"under valgrind", {valgrind, "-q", "--tool=none"}});
#endif
    return starters;
}

}  // namespace
#endif

// A parent may leave SIGILL blocked or ignored, and the table tools' processor probe
// raises it on a processor without AVX2: blocked, the kernel would end the program at
// once, whatever handler it set. Each tool in each state, run here, on the emulated
// processor and under valgrind, gives the bytes of a plain start here.
TEST(InheritedSignals, SigillBlockedIgnoredOrAtItsDefault)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signal mask to inherit, and its probe asks CPUID";
#else
    std::vector<std::string> missing;
    std::vector<Starter> starters = {{"here", {}}};
    for (const Starter& starter : other_starters(missing))
        starters.push_back(starter);
    const std::string table = table_of(3000, "middle");
    ASSERT_GT(table.size(), 40000u);
    struct Tool {
        std::string program;
        std::vector<std::string> args;
        std::string output;  // the file it writes; empty: none
    };
    const std::vector<Tool> tools = {
        {"cellpick", {"+", "in"}, ""},
        {"colcopy", {"+", "in", "out"}, "out"},
        {"colmerge", {"in", "in", "out"}, "out"},
        {"colmerge2", {"in", "in", "out"}, "out"},
    };
    struct State {
        const char* what;
        std::vector<int> blocked;
        std::vector<int> ignored;
    };
    const State states[] = {{"SIGILL at its default", {}, {}},
                            {"SIGILL blocked", {SIGILL}, {}},
                            {"SIGILL ignored", {}, {SIGILL}},
                            {"SIGILL blocked and ignored", {SIGILL}, {SIGILL}}};
    for (const Tool& tool : tools) {
        Seen plain{};
        for (const Starter& starter : starters) {
            for (const State& state : states) {
                SCOPED_TRACE(tool.program + ", " + state.what + ", " + starter.what);
                ScratchDir scratch;
                write_file(scratch.path + "/in", table);
                std::vector<std::string> args = starter.command;
                args.push_back(program_path(tool.program));
                args.insert(args.end(), tool.args.begin(), tool.args.end());
                RunResult run = run_program(args[0], {args.begin() + 1, args.end()},
                                            {.directory = scratch.path,
                                             .capture_errors = true,
                                             .blocked_signals = state.blocked,
                                             .ignored_signals = state.ignored});
                Seen seen{run.exit_code, run.out, run.err,
                          tool.output.empty() ? "" : read_file(scratch.path + "/" + tool.output)};
                if (starter.command.empty() && state.blocked.empty() && state.ignored.empty()) {
                    plain = seen;
                    EXPECT_EQ(plain.exit_code, 0);
                    EXPECT_EQ(plain.output.empty(), tool.output.empty());
                }
                EXPECT_TRUE(seen == plain) << "exit code " << seen.exit_code << ", standard error \""
                                           << seen.err << "\", " << seen.out.size() << " bytes out";
            }
        }
    }
    if (!missing.empty())
        GTEST_SKIP() << "not every way to run them: " << testing::PrintToString(missing);
#endif
}

// -- a standard input that is a socket

// inetd, a service manager's socket or ksh93's pipes give a program a socket as its
// standard input, which Linux does not open again by a name: /dev/stdin and its other
// names fail to open (ENXIO), as the README says, and nothing is read from it.
TEST(InheritedInput, ASocketCannotBeOpenedByAName)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/stdin";
#else
    for (const char* name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
        SCOPED_TRACE(name);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const std::string table = "a,b\r\nc,d\r\ne,f\r\n";
        ASSERT_EQ(write(ends[1], table.data(), table.size()), static_cast<ssize_t>(table.size()));
        close(ends[1]);
        RunResult run = run_program("cellpick", {name}, {.input_fd = ends[0], .capture_errors = true});
        close(ends[0]);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "Can't open " + std::string(name) + ": Error06\n");
        EXPECT_EQ(run.err, "");
    }
#endif
}

// -- a standard output in non-blocking mode

namespace {

// The read end of a pipe that holds little and comes full, whose write end is in
// non-blocking mode: a write there takes nothing until the reader has made room. The
// reader starts later than a program takes to start and write (under wine a few
// tenths of a second) and takes small pieces with pauses, slower than any program
// writes. Beyond what a program may write it goes, and the writer's next write fails.
struct SlowPipe {
    int write_fd = -1;
    std::string filled;  // what the pipe held as it came
    std::string got;  // everything the reader read, once it has ended
    std::thread reader;
    std::string failure;  // empty: the pipe was made
};

constexpr size_t PAGE = 4096;
constexpr std::chrono::milliseconds READER_LATE{300};
constexpr size_t FILL_AT_MOST = 1 << 20;

// What writes of 64 bytes put in the pipe until one is not taken whole.
template <class Write>
std::string filled_by(Write write_whole)
{
    const std::string filler(64, 'x');
    std::string filled;
    while (filled.size() < FILL_AT_MOST && write_whole(filler.data(), 64))
        filled += filler;
    return filled;
}

// Everything the reader reads at its pace, to the end or as much as a program may write.
template <class Read>
std::string read_slowly(Read read_some)
{
    std::this_thread::sleep_for(READER_LATE);
    char buffer[512];
    std::string read;
    long got;
    while (read.size() <= PROGRAM_WRITE_LIMIT && (got = read_some(buffer, sizeof buffer)) > 0) {
        read.append(buffer, static_cast<size_t>(got));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return read;
}

#ifdef _WIN32
void start_slow_pipe(SlowPipe& pipe)
{
    HANDLE read_end;
    HANDLE write_end;
    if (!CreatePipe(&read_end, &write_end, nullptr, PAGE)) {
        pipe.failure = "no pipe could be made";
        return;
    }
    DWORD mode = PIPE_NOWAIT;
    if (!SetNamedPipeHandleState(write_end, &mode, nullptr, nullptr)) {
        pipe.failure = "the pipe cannot be put in PIPE_NOWAIT mode";
        return;
    }
    pipe.filled = filled_by([write_end](const char* bytes, size_t count) {
        DWORD put = 0;
        return WriteFile(write_end, bytes, static_cast<DWORD>(count), &put, nullptr) && put == count;
    });
    pipe.write_fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), 0);
    pipe.reader = std::thread([read_end, &pipe] {
        pipe.got = read_slowly([read_end](char* buffer, size_t count) {
            DWORD got = 0;
            return ReadFile(read_end, buffer, static_cast<DWORD>(count), &got, nullptr)
                       ? static_cast<long>(got)
                       : -1L;
        });
        CloseHandle(read_end);
    });
}

void close_fd(int fd)
{
    _close(fd);
}
#else
void start_slow_pipe(SlowPipe& pipe)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        pipe.failure = "no pipe could be made";
        return;
    }
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(PAGE));
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    pipe.filled = filled_by([fd = ends[1]](const char* bytes, size_t count) {
        return write(fd, bytes, count) == static_cast<ssize_t>(count);
    });
    pipe.write_fd = ends[1];
    pipe.reader = std::thread([read_fd = ends[0], &pipe] {
        pipe.got = read_slowly([read_fd](char* buffer, size_t count) {
            return static_cast<long>(::read(read_fd, buffer, count));
        });
        close(read_fd);
    });
}

void close_fd(int fd)
{
    close(fd);
}
#endif

}  // namespace

// Standard output a pipe in non-blocking mode (as some runtimes leave theirs), full when
// the program starts and read more slowly than it writes: every program is waited on
// where the pipe takes nothing, and what the reader gets is, byte for byte, what a
// blocking pipe gets, with the same exit code and nothing on standard error. The table
// tools write their table to standard output named as the output (POSIX only).
TEST(NonBlockingOutput, TheBytesOfABlockingRunIntoASlowReader)
{
    struct Case {
        std::string program;
        std::vector<std::string> args;
        RunOptions options = {};
    };
    std::vector<std::string> numbers;
    for (int k = 1; k <= 5000; k++)
        numbers.push_back(std::to_string(k));
    ScratchDir scratch;
    write_file(scratch.path + "/in", table_of(2000, std::string(20000, 'z')));
    std::vector<Case> cases = {
        {"arglist", numbers},
        {"ZEPT", std::vector<std::string>(2000, "1+1")},
        {"ZEPT", {"1", "2/0", "3"}},
        {"cellpick", {"+", "in"}},
        {"progname", {}},
        {"argcount", {"a", "b"}},
#ifndef _WIN32
        {"colcopy", {"+", "in", "/dev/stdout"}},
        {"colmerge2", {"+", "in", "in", "/dev/fd/1"}},
#endif
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args).substr(0, 60));
        c.options.directory = scratch.path;
        c.options.capture_errors = true;
        RunResult blocking = run_program(c.program, c.args, c.options);
        SlowPipe pipe;
        start_slow_pipe(pipe);
        if (!pipe.failure.empty())
            GTEST_SKIP() << pipe.failure;
        const std::string& filled = pipe.filled;
        ASSERT_GE(filled.size(), PAGE) << "the pipe did not fill";
        c.options.output_fd = pipe.write_fd;
        RunResult waited = run_program(c.program, c.args, c.options);
        close_fd(pipe.write_fd);
        pipe.reader.join();
        EXPECT_EQ(waited.exit_code, blocking.exit_code);
        EXPECT_EQ(waited.err, blocking.err);
        EXPECT_EQ(pipe.got.substr(0, filled.size()), filled);
        const std::string out = pipe.got.substr(filled.size());
        EXPECT_EQ(out.size(), blocking.raw.size());
        EXPECT_TRUE(out == blocking.raw) << "other bytes than a blocking run's";
    }
}
