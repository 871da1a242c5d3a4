// End to end: ZEPT as a batch file sees it, its lines and its exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchkit_build_date.h"
#include "tests/support/run_program.h"

// The program's output is compared with this text byte for byte, so a change to the usage must be
// made in both places. BATCHKIT_BUILD_DATE has to be a string literal, as it is joined to its
// neighbours at compile time.
static const std::string zept_usage =
    "Arithmetics. (C) batchkit authors, " BATCHKIT_BUILD_DATE "\n"
    "Call:   ZEPT expressions\n"
    "        Integer expressions up to 255 symbols.        Operations: + - * / % ^\n"
    "Result: 0: expressions <= 0\n"
    "        1: expression  >  0\n"
    "        2: error\n";

TEST(Zept, WithoutParametersShowsItsUsage)
{
    RunResult run = run_program("ZEPT", {});
    EXPECT_EQ(run.out, zept_usage);
    EXPECT_EQ(run.exit_code, 2);
}

TEST(Zept, PrintsEachValueAndTellsWhetherOneWasPositive)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int exit_code;
    };
    // Values wrap to 16 signed bits before the sign decides the exit code: 2^15 is 32768, shown as
    // -32768, so the code is 0; 65537 - 65536 leaves 1, so the code is 1. The three orders of 5, 0
    // and -3 show that one positive value anywhere is enough. "%d" must come back as typed, which
    // fails if a parameter is ever used as a format.
    const std::vector<Case> cases = {
        {{"1-1"}, "1-1 = 0\n", 0},
        {{"0", "5", "-3"}, "0 = 0\n5 = 5\n-3 = -3\n", 1},
        {{"5", "0", "-3"}, "5 = 5\n0 = 0\n-3 = -3\n", 1},
        {{"-3", "0", "5"}, "-3 = -3\n0 = 0\n5 = 5\n", 1},
        {{"2^15"}, "2^15 = -32768\n", 0},
        {{"2^16"}, "2^16 = 0\n", 0},
        {{"65537"}, "65537 = 1\n", 1},
        {{"+"}, "+ = 0\n", 0},
        {{"1", "+", "2"}, "1 = 1\n+ = 0\n2 = 2\n", 1},
        {{"1 + 2"}, "1 + 2 = 3\n", 1},
        {{" 2 * ( 3 + 4 ) "}, " 2 * ( 3 + 4 )  = 14\n", 1},
        {{"100%7"}, "100%7 = 2\n", 1},
        {{"abc", "-1"}, "abc = 0\n-1 = -1\n", 0},
        {{")"}, "Invalid expression: )\n", 2},
        {{"%d"}, "Invalid expression: %d\n", 2},
        {{""}, "Invalid expression: \n", 2},
        {{std::string(254, '1')}, "Too long expression: " + std::string(254, '1') + "\n", 2},
        {{"7:0"}, "Divide by 0 in expression: 7:0\n", 2},
    };
    for (const Case& c : cases) {
        // Needs at least one argument in each case; the run without any has its own test above.
        SCOPED_TRACE(c.args[0]);
        RunResult run = run_program("ZEPT", c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exit_code, c.exit_code);
    }
}

// The first failing parameter ends the run; the lines before it stay, the parameters
// after it are not evaluated, whatever they hold.
TEST(Zept, StopsAtTheFirstFailingParameter)
{
    // The 2 alone would give exit code 1; the error after it overrides that.
    RunResult run = run_program("ZEPT", {"2", "1/0", "3"});
    EXPECT_EQ(run.out, "2 = 2\nDivide by 0 in expression: 1/0\n");
    EXPECT_EQ(run.exit_code, 2);

    // Both parameters after 1.5 are faulty too, so evaluating either would add a line of its own.
    run = run_program("ZEPT", {"0", "-1", "1.5", "7/0", ")"});
    EXPECT_EQ(run.out, "0 = 0\n-1 = -1\nInvalid expression: 1.5\n");
    EXPECT_EQ(run.exit_code, 2);

    run = run_program("ZEPT", {"1 / 0", "5"});
    EXPECT_EQ(run.out, "Divide by 0 in expression: 1 / 0\n");
    EXPECT_EQ(run.exit_code, 2);
}
