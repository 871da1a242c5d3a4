#include <gtest/gtest.h>

#include <cerrno>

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

// What the output gets to tell our texts from the user's bytes, one letter a byte.
static std::string ours(const std::string& bytes)
{
    return std::string(bytes.size(), 'o');
}
static std::string users(const std::string& bytes)
{
    return std::string(bytes.size(), 'u');
}

TEST_F(Console, HandsEachPieceToTheOutputWithItsKind)
{
    const std::string label = "Чиcло"_cp866.bytes;
    msg_hook = marking_hook;
    msg_out(MSG_LABEL, "Чиcло"_cp866, "Ч");
    EXPECT_EQ(recorded_out, "[hook]" + label + ": Ч\n");
    EXPECT_EQ(recorded_kinds, ours("[hook]") + ours(label) + ours(": ") + users("Ч") + ours("\n"));

    console_restart(msg_exit_fatal);
    fatal_exit = counting_exit;
    msg_fatal(" НЕТ \n"_cp866);
    msg_error(MSG_VERB_NAME, "Нет"_cp866, "файл.csv");
    EXPECT_EQ(recorded_kinds, ours(" НЕТ \n"_cp866.bytes) + ours("Нет"_cp866.bytes) + ours(" ") +
                                  users("файл.csv") + ours("\n"));
    EXPECT_EQ(fatal_calls, 2);
}

// The end of a program that answers on standard output, for each way a write of it
// failed (the error numbers are Linux's, as the fakes number them on every system).
TEST_F(Console, AnAnswerThatCouldNotBeWrittenEndsWithTwo)
{
    struct Case {
        int failure;  // 0: every write went through
        int code;  // what the program would end with
        int ends_with;
        const char* err;
    };
    const Case cases[] = {
        {0, 0, 0, ""},
        {0, 1, 1, ""},
        {ENOSPC, 0, 2, "Can't write standard output: Disk full\n"},
        {EFBIG, 1, 2, "Can't write standard output: Disk full\n"},
        {EBADF, 1, 2, "Can't write standard output: Access denied\n"},
        {EIO, 0, 2, "Can't write standard output: Error05\n"},
        {EPIPE, 1, 2, ""},  // the reader has gone: no word
        {EPIPE, 2, 2, ""},
    };
    for (const Case& c : cases) {
        console_restart(msg_exit_fatal);
        msg_answer();
        stdout_failure = c.failure;
        EXPECT_EQ(msg_end(c.code), c.ends_with) << c.failure << " " << c.code;
        EXPECT_EQ(recorded_err, c.err) << c.failure;
        EXPECT_EQ(recorded_out, "");
    }
}

// Without msg_answer(), as in the table tools and the timing programs, the messages
// are no answer: a failure to write them changes nothing.
TEST_F(Console, MessagesThatAreNoAnswerChangeNoExitCode)
{
    for (int failure : {ENOSPC, EBADF, EPIPE}) {
        console_restart(msg_exit_fatal);
        stdout_failure = failure;
        EXPECT_EQ(msg_end(0), 0);
        EXPECT_EQ(msg_end(2), 2);
        EXPECT_EQ(recorded_err, "");
    }
}

// A fatal message of a program that answers ends with 2 in any case, and still says
// that its output was lost.
TEST(ConsoleDeath, AFatalEndOfAnAnswerThatWasLostSaysSo)
{
    console_restart(msg_exit_fatal);
    msg_answer();
    stdout_failure = ENOSPC;
    EXPECT_EXIT(msg_fatal("usage\n"), ::testing::ExitedWithCode(2),
                "^Can't write standard output: Disk full\n$");
    console_restart(msg_exit_fatal);
}
