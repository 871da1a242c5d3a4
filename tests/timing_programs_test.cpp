// End to end: timer and stopwatch. Their copies linked with the stepping clock show
// the exact bytes of a scripted run in an instant; the real programs run on the real
// clock into a pipe and, where there is one (POSIX), under a pseudo-terminal, which
// shows their output appearing while they run and their final screens. On Windows the
// console test (console_windows_test.cpp) watches them live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/cp866.h"
#include "tests/support/lateness.h"
#include "tests/support/run_program.h"
#ifndef _WIN32
#include "tests/support/terminal.h"
#endif

static const std::string STOPWATCH_LABEL = "Секундомер: "_cp866.bytes;
static const std::string BLANK = "\b \b";

static std::string bar(int done)
{
    return "\rTimer        " + std::string(static_cast<size_t>(done), 'o') +
           std::string(static_cast<size_t>(5 - done), '.');
}

static RunResult run_with_clock(const std::string& program, const char* script,
                                const std::vector<std::string>& args = {})
{
    set_environment("BATCHKIT_CLOCK", script);
    RunResult run = run_program(std::string(STEPPING_CLOCK_DIR) + "/" + program + "_stepping_clock", args);
    set_environment("BATCHKIT_CLOCK", nullptr);
    return run;
}

// Scripts for the stepping clock (tests/fakes/stepping_clock.h). The start reads the
// monotonic clock first, then each round of a loop once: with a start on a whole
// second, reading N + 2 is the one at N seconds.
struct ClockCase {
    const char* what;
    const char* script;
    std::vector<std::string> args;
    std::string out;
};

TEST(Timer, DrawsItsBarOncePerState)
{
    const std::string run = bar(0) + bar(1) + bar(2) + bar(3) + bar(4) + bar(5) + "\n";
    const ClockCase cases[] = {
        {"a whole run", "", {}, run},
        {"a start late in its calendar second", "fraction 0.999", {}, run},
        {"arguments are ignored", "", {"+", "x", "+"}, run},
        {"the calendar clock steps back 10 s", "fraction 0.5 step 4 -10", {}, run},
        {"the calendar clock steps an hour ahead", "step 3 3600", {}, run},
        {"a wait that wakes early draws nothing", "pause 3 -0.3 pause 6 -0.001", {}, run},
        {"a wait that wakes late skips a cell",
         "pause 4 1.5",
         {},
         bar(0) + bar(1) + bar(3) + bar(4) + bar(5) + "\n"},
        {"a pause of half a day ends the run", "pause 4 50000", {}, bar(0) + bar(1) + "\n"},
        {"over before the first round", "pause 2 6", {}, ""},
    };
    for (const ClockCase& c : cases) {
        RunResult result = run_with_clock("timer", c.script, c.args);
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(result.exit_code, 0) << c.what;
    }
}

TEST(Stopwatch, ShowsEachNewSecondInPlace)
{
    const std::string end = BLANK + "\n";
    const std::string run =
        STOPWATCH_LABEL + "1" + BLANK + "2" + BLANK + "3" + BLANK + "4" + BLANK + "5" + end;
    const ClockCase cases[] = {
        {"a whole run", "", {}, run},
        {"a start late in its calendar second", "fraction 0.999", {}, run},
        {"arguments are ignored", "", {"+", "+", "y"}, run},
        {"the calendar clock steps back 10 s", "fraction 0.5 step 4 -10", {}, run},
        {"a jump of two seconds",
         "pause 4 1.5",
         {},
         STOPWATCH_LABEL + "1" + BLANK + "3" + BLANK + "4" + BLANK + "5" + end},
        {"0 is never shown", "pause 3 5", {}, STOPWATCH_LABEL + "\n"},
        {"a pause of half a day ends the run", "pause 4 50000", {}, STOPWATCH_LABEL + "1" + end},
    };
    for (const ClockCase& c : cases) {
        RunResult result = run_with_clock("stopwatch", c.script, c.args);
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(result.exit_code, 0) << c.what;
    }
}

// What a run counted by the runner holds besides the program's own span. On POSIX the
// runner counts from the program's exec, so nothing; on Windows it counts from the
// call that creates the process, which under wine takes a start-up of its own: that
// is measured, before and after the run, as a program that does nothing but start.
static double start_cost()
{
#ifdef _WIN32
    return run_program("argcount", {}).seconds;
#else
    return 0;
#endif
}

// The real programs on the real clock, as a script runs them: into a pipe, with the
// output of a whole run on the stepping clock. A run takes 5 to 6 seconds by its clock,
// counted from the program's own start, however long the machine took to get there;
// beyond 6 seconds it may take only what the machine's lateness, measured meanwhile,
// accounts for.
TEST(Timer, RunsOnTheRealClockIntoAPipe)
{
    double cost = start_cost();
    LatenessProbe probe;
    RunResult run = run_program("timer", {"+"});
    double lateness = probe.stop();
    cost = std::max(cost, start_cost());
    EXPECT_EQ(run.out, bar(0) + bar(1) + bar(2) + bar(3) + bar(4) + bar(5) + "\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.seconds, 6.0 + cost + allowance_for(lateness))
        << "lateness " << lateness << " s, start delay " << run.start_delay << " s, start-up " << cost
        << " s";
}

TEST(Stopwatch, RunsOnTheRealClockIntoAPipe)
{
    double cost = start_cost();
    LatenessProbe probe;
    RunResult run = run_program("stopwatch", {"+"});
    double lateness = probe.stop();
    cost = std::max(cost, start_cost());
    EXPECT_EQ(run.out,
              STOPWATCH_LABEL + "1" + BLANK + "2" + BLANK + "3" + BLANK + "4" + BLANK + "5" + BLANK + "\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.seconds, 6.0 + cost + allowance_for(lateness))
        << "lateness " << lateness << " s, start delay " << run.start_delay << " s, start-up " << cost
        << " s";
}

// A program that buffered its output would put everything on the screen only as it
// ends; these lines appear three seconds into the run, about three before the end.
// A program that polled the clock would take a processor for the whole run; one that
// sleeps between seconds takes a few milliseconds.
TEST(Timer, FillsItsBarLiveOnATerminal)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminal";
#else
    LatenessProbe probe;
    TerminalRun run = run_on_terminal("timer", {"+"}, "Timer        ooo..");
    double lateness = probe.stop();
    EXPECT_EQ(screen_text(run.screen), "Timer        ooooo\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.last_output - run.first_output, 6.0 + allowance_for(lateness))
        << "lateness " << lateness << " s, start delay " << run.start_delay << " s";
    ASSERT_GE(run.first_seen, 0) << "the bar with three cells done never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
    ASSERT_GE(run.cpu_seconds, 0) << "no resource usage from wait4";
    EXPECT_LE(run.cpu_seconds, 0.1);
    EXPECT_LE(run.out.size(), 400u) << "six drawings and a line end take 116 bytes";
#endif
}

TEST(Stopwatch, CountsLiveOnATerminal)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminal";
#else
    LatenessProbe probe;
    TerminalRun run = run_on_terminal("stopwatch", {"+"}, STOPWATCH_LABEL + "3");
    double lateness = probe.stop();
    EXPECT_EQ(screen_text(run.screen), STOPWATCH_LABEL + " \n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.last_output - run.first_output, 6.0 + allowance_for(lateness))
        << "lateness " << lateness << " s, start delay " << run.start_delay << " s";
    ASSERT_GE(run.first_seen, 0) << "the count of 3 never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
    ASSERT_GE(run.cpu_seconds, 0) << "no resource usage from wait4";
    EXPECT_LE(run.cpu_seconds, 0.1);
#endif
}
