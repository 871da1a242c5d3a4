// End to end: timer and stopwatch. Their copies linked with the stepping clock show
// the exact bytes of a scripted run in an instant; the real programs run once each
// under a pseudo-terminal on the real clock, which shows their output appearing
// while they run and their final screens.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>
#ifndef _WIN32  // the pseudo-terminal runs
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "console/cp866.h"
#include "tests/support/run_program.h"

static const std::string STOPWATCH_LABEL = "Секундомер: "_cp866;
static const std::string BLANK = "\b \b";

#ifndef _WIN32
// A terminal that understands the bytes these programs print: '\r' goes to the line
// start, '\b' one column back, '\n' to the start of the next line; every other byte
// fills the column under the cursor and moves it on.
struct Screen {
    std::vector<std::string> lines{""};
    size_t row = 0;
    size_t column = 0;
};

static void screen_feed(Screen& screen, const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        char c = bytes[i];
        if (c == '\r') {
            screen.column = 0;
        } else if (c == '\n') {
            screen.row++;
            screen.column = 0;
            if (screen.row == screen.lines.size())
                screen.lines.emplace_back();
        } else if (c == '\b') {
            if (screen.column > 0)
                screen.column--;
        } else {
            std::string& line = screen.lines[screen.row];
            if (line.size() <= screen.column)
                line.resize(screen.column + 1, ' ');
            line[screen.column++] = c;
        }
    }
}

static std::string screen_text(const Screen& screen)
{
    std::string text;
    for (size_t i = 0; i < screen.lines.size(); i++)
        text += (i > 0 ? "\n" : "") + screen.lines[i];
    return text;
}
#endif

static std::string bar(int done)
{
    return "\rTimer        " + std::string(static_cast<size_t>(done), 'o') +
           std::string(static_cast<size_t>(5 - done), '.');
}

static RunResult run_with_clock(const std::string& program, const char* readings,
                                const std::vector<std::string>& args = {})
{
    set_environment("BATCHKIT_CLOCK_READINGS", readings);
    RunResult run = run_program(std::string(STEPPING_CLOCK_DIR) + "/" + program + "_stepping_clock", args);
    set_environment("BATCHKIT_CLOCK_READINGS", nullptr);
    return run;
}

struct ClockCase {
    const char* what;
    const char* readings;  // seconds; the first one is the start time
    std::vector<std::string> args;
    std::string out;
};

TEST(Timer, DrawsOneBarPerClockReading)
{
    const ClockCase cases[] = {
        {"one reading a second",
         "0 0 1 2 3 4 5 6",
         {},
         bar(0) + bar(1) + bar(2) + bar(3) + bar(4) + bar(5) + "\n"},
        {"several readings a second",
         "7 7 7 8 8 9 10 10 11 12 12 13",
         {},
         bar(0) + bar(0) + bar(1) + bar(1) + bar(2) + bar(3) + bar(3) + bar(4) + bar(5) + bar(5) + "\n"},
        {"arguments are ignored",
         "0 0 1 2 3 4 5 6",
         {"+", "x", "+"},
         bar(0) + bar(1) + bar(2) + bar(3) + bar(4) + bar(5) + "\n"},
        {"seconds are cut toward zero",
         "0 0.9 1.5 -0.5 5.99 6",
         {},
         bar(0) + bar(1) + bar(0) + bar(5) + "\n"},
        {"a jump of two seconds", "0 1 3 5 6", {}, bar(1) + bar(3) + bar(5) + "\n"},
        {"over before the first round", "0 6", {}, ""},
        {"a clock set far ahead ends the run", "0 2 50000", {}, bar(2) + "\n"},
    };
    for (const ClockCase& c : cases) {
        RunResult run = run_with_clock("timer", c.readings, c.args);
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.exit_code, 0) << c.what;
    }
}

TEST(Stopwatch, ShowsEachNewSecondInPlace)
{
    const std::string end = BLANK + "\n";
    const ClockCase cases[] = {
        {"several readings a second",
         "0 0 0.5 1 1 1.7 2 3 3 4 5 5 6",
         {},
         STOPWATCH_LABEL + "1" + BLANK + "2" + BLANK + "3" + BLANK + "4" + BLANK + "5" + end},
        {"a jump of two seconds",
         "0 1 2 4 5 6",
         {},
         STOPWATCH_LABEL + "1" + BLANK + "2" + BLANK + "4" + BLANK + "5" + end},
        {"arguments are ignored",
         "0 1 2 3 4 5 6",
         {"+", "+", "y"},
         STOPWATCH_LABEL + "1" + BLANK + "2" + BLANK + "3" + BLANK + "4" + BLANK + "5" + end},
        {"0 is never shown", "0 0 -0.5 0.99 6", {}, STOPWATCH_LABEL + "\n"},
        {"a clock set far ahead ends the run", "0 3 50000", {}, STOPWATCH_LABEL + "3" + end},
    };
    for (const ClockCase& c : cases) {
        RunResult run = run_with_clock("stopwatch", c.readings, c.args);
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.exit_code, 0) << c.what;
    }
}

#ifndef _WIN32
using SteadyClock = std::chrono::steady_clock;

struct TerminalRun {
    Screen screen;
    int exit_code = -1;
    double seconds = 0;  // from start to exit
    double first_seen = -1;  // when the awaited line first stood on the screen; -1: never
};

// Runs a real program on a pseudo-terminal, feeding its output to a screen as it
// arrives, and notes when the first line of the screen first reads `awaited`.
static TerminalRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& awaited)
{
    TerminalRun result;
    std::string path = program_path(program);
    std::vector<char*> argv{path.data()};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SteadyClock::time_point start = SteadyClock::now();
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0)
        return result;
    if (child == 0) {
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    auto since_start = [&] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); };
    char buffer[65536];
    for (;;) {
        if (since_start() > 20) {  // a run that never ends fails instead of hanging
            kill(child, SIGKILL);
            break;
        }
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;  // the terminal closed with the program's end
        screen_feed(result.screen, buffer, static_cast<size_t>(got));
        if (result.first_seen < 0 && result.screen.lines[0] == awaited)
            result.first_seen = since_start();
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.seconds = since_start();
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(master);
    return result;
}

#endif

// A program that buffered its output would put everything on the screen only as it
// ends; these lines appear three seconds into the run, about three before the end.
TEST(Timer, FillsItsBarLiveOnATerminal)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminal";
#else
    TerminalRun run = run_on_terminal("timer", {"+"}, "Timer        ooo..");
    EXPECT_EQ(screen_text(run.screen), "Timer        ooooo\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.seconds, 7.0);
    ASSERT_GE(run.first_seen, 0) << "the bar with three cells done never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
#endif
}

TEST(Stopwatch, CountsLiveOnATerminal)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminal";
#else
    TerminalRun run = run_on_terminal("stopwatch", {"+"}, STOPWATCH_LABEL + "3");
    EXPECT_EQ(screen_text(run.screen), STOPWATCH_LABEL + " \n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.seconds, 7.0);
    ASSERT_GE(run.first_seen, 0) << "the count of 3 never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
#endif
}
