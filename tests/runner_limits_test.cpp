// The limits that every program a test starts runs under, shown with programs that do
// nothing else: one that writes a file beyond the file-size limit stops there, one that
// prints more than the runner takes is ended there, one that never ends is ended at
// its time. So a runaway program fails its test within seconds and leaves the disk as
// it was. Where the programs here can, they write twice the limit and end: should a
// limit fail, they write no more than that.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#ifndef _WIN32
#include "tests/support/terminal.h"
#endif

namespace {

constexpr int ENDED_BY_TIME = 128 + 14;  // SIGALRM, on Windows the runner's code for it
constexpr int ENDED_BY_OUTPUT = 128 + 9;  // SIGKILL, likewise

#ifdef _WIN32
const std::string SHELL = "C:/windows/system32/cmd.exe";
// cmd reads the slashes of a path as its entry 0 as switches.
const std::string SHELL_NAME = "cmd";

// cmd's loop that never ends, with a command for each turn, each word an argument of
// its own: cmd would keep the quotes of one with blanks.
std::vector<std::string> endless(const std::string& command)
{
    std::vector<std::string> args = {"/c", "for", "/L", "%i", "in", "(1,0,2)", "do"};
    size_t at = 0;
    for (size_t blank; (blank = command.find(' ', at)) != std::string::npos; at = blank + 1)
        args.push_back((at == 0 ? "@" : "") + command.substr(at, blank - at));
    args.push_back((at == 0 ? "@" : "") + command.substr(at));
    return args;
}

const std::vector<std::string> TO_OUT = endless("echo xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
const std::vector<std::string> TO_ERRORS = endless("echo xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 1>&2");
const std::vector<std::string> WAITS = endless("rem");
#else
const std::string SHELL = "/bin/sh";
const std::string SHELL_NAME = "sh";

std::vector<std::string> shell(const std::string& command)
{
    return {"-c", command};
}

const std::string TWICE = "head -c " + std::to_string(2 * PROGRAM_WRITE_LIMIT) + " /dev/zero";
const std::vector<std::string> TO_OUT = shell(TWICE);
const std::vector<std::string> TO_ERRORS = shell(TWICE + " >&2");
const std::vector<std::string> WAITS = shell("exec sleep 60");
#endif

}  // namespace

TEST(RunnerLimits, APrinterBeyondWhatTheRunnerTakesIsEnded)
{
    RunResult run = run_program(SHELL, TO_OUT, {.argv0 = SHELL_NAME});
    EXPECT_EQ(run.exit_code, ENDED_BY_OUTPUT);
    EXPECT_GT(run.raw.size(), static_cast<size_t>(PROGRAM_WRITE_LIMIT));
    // Standard error reads as text: on Windows without the CR of each line.
    run = run_program(SHELL, TO_ERRORS, {.argv0 = SHELL_NAME, .capture_errors = true});
    EXPECT_EQ(run.exit_code, ENDED_BY_OUTPUT);
    EXPECT_GT(run.err.size(), static_cast<size_t>(PROGRAM_WRITE_LIMIT) / 10 * 9);
}

TEST(RunnerLimits, AProgramThatNeverEndsIsEndedAtItsTime)
{
    RunResult run = run_program(SHELL, WAITS, {.argv0 = SHELL_NAME, .time_limit = 1});
    EXPECT_EQ(run.exit_code, ENDED_BY_TIME);
}

TEST(RunnerLimits, AFileStopsAtTheSizeLimit)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file-size limit; under wine the test's own holds (emulated.sh)";
#else
    ScratchDir scratch;
    RunResult run = run_program(SHELL, shell(TWICE + " > big"), {.directory = scratch.path});
    EXPECT_EQ(run.exit_code, 128 + SIGXFSZ);
    EXPECT_EQ(read_file(scratch.path + "/big").size(), static_cast<size_t>(PROGRAM_WRITE_LIMIT));
#endif
}

TEST(RunnerLimits, OnATerminalTheSame)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminal runner";
#else
    TerminalRun run = run_on_terminal(SHELL, TO_OUT);
    EXPECT_EQ(run.exit_code, ENDED_BY_OUTPUT);
    EXPECT_GT(run.out.size(), static_cast<size_t>(PROGRAM_WRITE_LIMIT));
    ScratchDir scratch;
    run = run_on_terminal(SHELL, shell(TWICE + " > " + scratch.path + "/big"));
    EXPECT_EQ(run.exit_code, 128 + SIGXFSZ);
    EXPECT_EQ(read_file(scratch.path + "/big").size(), static_cast<size_t>(PROGRAM_WRITE_LIMIT));
#endif
}
