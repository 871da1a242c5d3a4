#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/fakes/recording_out.h"

static int hook_runs;

static void marking_hook()
{
    msg_hook = nullptr;
    hook_runs++;
    msg_out("[hook]");  // a hook may print: it has emptied itself first
}

class Console : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart(msg_exit_fatal);
        hook_runs = 0;
    }
};

TEST_F(Console, FirstMessagePrintsExactlyItsText)
{
    msg_out("%s %s\n", "Reading", "a.csv");
    EXPECT_EQ(recorded_out, "Reading a.csv\n");
    EXPECT_EQ(msg_hook, nullptr);  // the initial hook ran once and emptied itself
}

TEST_F(Console, HookRunsOnceBeforeTheNextMessage)
{
    msg_hook = marking_hook;
    msg_out("one\n");
    msg_out("two\n");
    EXPECT_EQ(hook_runs, 1);
    EXPECT_EQ(recorded_out, "[hook]one\ntwo\n");
}

TEST_F(Console, EmptyMessageOnlyRunsTheHook)
{
    msg_hook = marking_hook;
    msg_out("");
    EXPECT_EQ(recorded_out, "[hook]");
    msg_out("");
    EXPECT_EQ(recorded_out, "[hook]");
}

TEST_F(Console, InfoBelowZeroVerbosityPrintsNothingAndKeepsTheHook)
{
    verbosity = -1;
    msg_hook = marking_hook;
    msg_info("%s\n", "hidden");
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(msg_hook, marking_hook);
    verbosity = 0;
    msg_info("%s\n", "shown");
    EXPECT_EQ(recorded_out, "[hook]shown\n");
}

TEST_F(Console, ErrorUnderKeepGoingRecordsAndReturns)
{
    keep_going = 1;
    fatal_exit = counting_exit;
    msg_error("%s\n", "Disk full");
    EXPECT_EQ(recorded_out, "Disk full\n");
    EXPECT_EQ(error_state, ERROR_RECORDED);
    EXPECT_EQ(fatal_calls, 0);
}

TEST_F(Console, ErrorWithoutKeepGoingCallsFatalExit)
{
    fatal_exit = counting_exit;
    msg_error("%s\n", "Disk full");
    EXPECT_EQ(fatal_calls, 1);
    EXPECT_EQ(error_state, 0);
}

TEST_F(Console, FatalIgnoresKeepGoing)
{
    keep_going = 1;
    fatal_exit = counting_exit;
    msg_fatal("%s\n", "Open/close mismatch");
    EXPECT_EQ(fatal_calls, 1);
    EXPECT_EQ(error_state, 0);
}

TEST(ConsoleDeath, DefaultPolicyEndsWithExitCodeTwoAfterTheMessage)
{
    console_restart(msg_exit_fatal);
    EXPECT_EXIT(msg_error("%s\n", "Disk full"), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT(msg_fatal("usage\n"), ::testing::ExitedWithCode(2), "");
    keep_going = 1;
    EXPECT_EXIT(msg_fatal("usage\n"), ::testing::ExitedWithCode(2), "");
    console_restart(msg_exit_fatal);
}
