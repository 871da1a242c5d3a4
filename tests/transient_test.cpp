/*
 * Checks the exact bytes written when a short text on the console is replaced or removed. Showing
 * a text leaves erase_transient in msg_hook and its width in shown_length; the next message that
 * is really written first blanks that many characters, each with "\b \b". The tests read the
 * result from recorded_out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "progress/bar.h"
#include "progress/transient.h"
#include "tests/fakes/recording_out.h"

class Transient : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        shown_length = 0;
    }
};

TEST_F(Transient, EachTextReplacesThePreviousOneAndTheLineEndBlanksTheLast)
{
    struct Case {
        std::vector<const char*> texts;
        std::string bytes;
    };
    const Case cases[] = {
        {{}, "\n"},
        {{"1"}, "1\b \b\n"},
        {{"1", "2", "4"}, "1\b \b2\b \b4\b \b\n"},
        {{"9", "10", "11", "7"}, "9\b \b10\b \b\b \b11\b \b\b \b7\b \b\n"},
    };
    for (const Case& c : cases) {
        // The fixture's own SetUp runs once per test, so each further case needs this call to
        // start with empty output and no text shown.
        SetUp();
        for (const char* text : c.texts)
            show_transient(text);
        msg_info("%c", '\n');
        EXPECT_EQ(recorded_out, c.bytes) << c.texts.size() << " texts";
        EXPECT_EQ(msg_hook, nullptr);
    }
}

// A text wider than a 16-bit count is blanked as far as the count reaches.
TEST_F(Transient, AWiderTextThanItsCountHoldsIsBlankedAsFarAsItReaches)
{
    std::string wide(40000, '7');
    show_transient(wide.c_str());
    EXPECT_EQ(shown_length, INT16_MAX);
    recorded_out.clear();
    // Even an empty message triggers the blanking, so recorded_out holds nothing else: 3 bytes for
    // each of 32767 characters, not of 40000.
    msg_out("");
    EXPECT_EQ(recorded_out.size(), 3u * INT16_MAX);
}

TEST_F(Transient, IsBlankedOnlyOnce)
{
    show_transient("12");
    msg_out("a");
    msg_out("b");
    EXPECT_EQ(recorded_out, "12\b \b\b \bab");
}

TEST_F(Transient, HiddenMessageLeavesTheTextShown)
{
    show_transient("3");
    verbosity = -1;
    msg_info("%c", '\n');
    EXPECT_EQ(recorded_out, "3");
    EXPECT_EQ(msg_hook, erase_transient);
}

TEST_F(Transient, ShownAfterABarStartsOnTheLineBelowIt)
{
    progress_label("Timer", 13);
    progress_update(5, 5);
    recorded_out.clear();
    show_transient("5");
    EXPECT_EQ(recorded_out, "\n5");
    progress_label(nullptr, 0);
}
