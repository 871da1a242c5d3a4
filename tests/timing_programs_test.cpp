// End to end: timer and stopwatch. Their copies linked with the stepping clock show
// the exact bytes of a scripted run in an instant; the real programs run once each
// under a pseudo-terminal on the real clock, which shows their output appearing
// while they run and their final screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/cp866.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal.h"

static const std::string STOPWATCH_LABEL = "Секундомер: "_cp866.bytes;
static const std::string BLANK = "\b \b";

static std::string bar(int done)
{
    return "\rTimer        " + std::string(static_cast<size_t>(done), 'o') +
           std::string(static_cast<size_t>(5 - done), '.');
}

static RunResult run_with_clock(const std::string& program, const char* readings,
                                const std::vector<std::string>& args = {})
{
    setenv("BATCHKIT_CLOCK_READINGS", readings, 1);
    RunResult run = run_program(std::string(STEPPING_CLOCK_DIR) + "/" + program + "_stepping_clock", args);
    unsetenv("BATCHKIT_CLOCK_READINGS");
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

// A program that buffered its output would put everything on the screen only as it
// ends; these lines appear three seconds into the run, about three before the end.
TEST(Timer, FillsItsBarLiveOnATerminal)
{
    TerminalRun run = run_on_terminal("timer", {"+"}, "Timer        ooo..");
    EXPECT_EQ(screen_text(run.screen), "Timer        ooooo\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.seconds, 7.0);
    ASSERT_GE(run.first_seen, 0) << "the bar with three cells done never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
}

TEST(Stopwatch, CountsLiveOnATerminal)
{
    TerminalRun run = run_on_terminal("stopwatch", {"+"}, STOPWATCH_LABEL + "3");
    EXPECT_EQ(screen_text(run.screen), STOPWATCH_LABEL + " \n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LE(run.seconds, 7.0);
    ASSERT_GE(run.first_seen, 0) << "the count of 3 never showed";
    EXPECT_LT(run.first_seen, run.seconds - 1.5);
}
