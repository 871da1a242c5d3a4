/*
 * Checks the progress bar by the exact bytes it sends to the console, as caught in recorded_out.
 * Bars are drawn through progress_draw, or through progress_label and progress_update, which
 * remember the label between calls. A drawn bar leaves its width in drawn_width and progress_erase
 * in msg_hook; the next message runs that hook, which blanks or keeps the bar's columns. These are
 * globals, so the tests that loop over a table of cases call SetUp again for each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/cp866.h"
#include "progress/bar.h"
#include "tests/fakes/recording_out.h"

// The expected cells of a bar: one 'o' for each done, then one '.' for each still open.
static std::string cells(int done, int open)
{
    return std::string(static_cast<size_t>(done), 'o') + std::string(static_cast<size_t>(open), '.');
}

// The expected bytes for wiping columns from the right: step back, overwrite with a space, step
// back again. The cursor ends that many columns further left.
static std::string blank(int columns)
{
    std::string bytes;
    for (int i = 0; i < columns; i++)
        bytes += "\b \b";
    return bytes;
}

static const std::string TIMER13 = "Timer        ";  // "Timer" in a 13-column label

// A hook that can be told from progress_erase, and that would show in the output if it ran. It
// clears msg_hook before it prints, so that its own message does not run it again.
static void sentinel_hook()
{
    msg_hook = nullptr;
    msg_out("[hook]");
}

// Console and bar as a program starts with them.
class Bar : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        drawn_width = 0;
        erase_count = 0;
        after_erase = '\0';
        label_text = nullptr;
        label_width = 0;
    }
};

// One call of progress_draw as data, so that a table row can hold it. width limits the whole line,
// label column included; keep is how many leading columns a later message leaves standing.
struct Draw {
    OwnText label;
    uint16_t label_width;
    uint32_t value, total;
    uint16_t width, keep;
};

static void draw(const Draw& d)
{
    progress_draw(d.label, d.label_width, d.value, d.total, d.width, d.keep);
}

TEST_F(Bar, DrawsExactlyTheLineOfEachCase)
{
    struct Case {
        const char* what;
        Draw draw;
        std::string bytes;
    };
    // With 77 columns and a label of 13, 64 are free for cells. A total that fits gets one cell a
    // unit: 2 of 5 gives 2 done and 3 open. A larger one is scaled and rounded down: 500 * 64 /
    // 1000 = 32, and 3000000000 * 77 / 4000000000 = 57. The scaling limit for 77 cells is
    // 55778796, the largest total whose product with 77 still fits in 32 bits; at 64 cells it is
    // 67108864, so a total of 60000000 lies between the two.
    const Case cases[] = {
        {"two of five", {"Timer", 13, 2, 5, 77, 77}, "\r" + TIMER13 + cells(2, 3)},
        {"value equal to total", {"Timer", 13, 5, 5, 77, 77}, "\r" + TIMER13 + cells(5, 0)},
        {"value 0", {"Timer", 13, 0, 5, 77, 77}, "\r" + TIMER13 + cells(0, 5)},
        {"value above a fitting total", {"Timer", 13, 7, 5, 77, 77}, "\r" + TIMER13 + cells(7, 0)},
        {"value above a total, beyond the free width",
         {"Timer", 13, 100, 5, 77, 77},
         "\r" + TIMER13 + cells(64, 0)},
        {"total 0 leaves only the label column", {"Timer", 13, 0, 0, 77, 77}, "\r" + TIMER13},
        {"total wider than the free width is scaled",
         {"Timer", 13, 500, 1000, 77, 77},
         "\r" + TIMER13 + cells(32, 32)},
        {"one halving", {"Timer", 13, 50000000, 100000000, 77, 77}, "\r" + TIMER13 + cells(32, 32)},
        {"product with the width beyond 32 bits",
         {nullptr, 0, 3000000000u, 4000000000u, 77, 77},
         "\r" + cells(57, 20)},
        {"total between the limits for 64 and 77 cells",
         {nullptr, 0, 59999999, 60000000, 77, 77},
         "\r" + cells(76, 1)},
        // A total at the limit is not halved: halving would drop the odd unit of the
        // value and draw 19 cells.
        {"total at the scaling limit", {nullptr, 0, 14487999, 55778796, 77, 77}, "\r" + cells(20, 57)},
        {"width 100 is 77", {"Timer", 13, 1000, 1000, 100, 100}, "\r" + TIMER13 + cells(64, 0)},
        {"label width above the width leaves no cells", {"Timer", 20, 2, 5, 10, 10}, "\rTimer     "},
        {"null label keeps the free width of its column",
         {nullptr, 13, 100, 100, 77, 77},
         "\r" + cells(64, 0)},
        {"empty label keeps the free width of its column", {"", 13, 100, 100, 77, 77}, "\r" + cells(64, 0)},
        {"empty label, few cells", {"", 13, 2, 5, 77, 77}, "\r" + cells(2, 3)},
        {"label width 0 prints no label", {"Timer", 0, 1, 3, 77, 77}, "\r" + cells(1, 2)},
        {"long label is cut", {"Progress bar", 8, 1, 3, 77, 77}, "\rProgress" + cells(1, 2)},
        {"percent signs print as themselves", {"50%d %s", 8, 1, 2, 77, 77}, "\r50%d %s " + cells(1, 1)},
    };
    for (const Case& c : cases) {
        SetUp();
        draw(c.draw);
        EXPECT_EQ(recorded_out, c.bytes) << c.what;
        // The leading CR takes no column, so the width is one less than the bytes sent.
        EXPECT_EQ(drawn_width, c.bytes.size() - 1) << c.what;
        EXPECT_EQ(msg_hook, progress_erase) << c.what;
    }
}

TEST_F(Bar, RedrawBlanksOnlyWhatTheNewBarLeavesUncovered)
{
    struct Case {
        const char* what;
        Draw first, second;
        std::string bytes;  // printed by the second draw
    };
    // The cursor stands at the end of the old bar, so the surplus is wiped before the CR. In the
    // narrower case 13 + 10 = 23 columns shrink to 13 + 5 = 18 and 5 are blanked; dropping the
    // label goes from 18 to 5 and blanks 13. A bar as wide or wider simply overwrites the old one.
    const Case cases[] = {
        {"same width",
         {"Timer", 13, 2, 5, 77, 77},
         {"Timer", 13, 3, 5, 77, 77},
         "\r" + TIMER13 + cells(3, 2)},
        {"narrower",
         {"Timer", 13, 3, 10, 77, 77},
         {"Timer", 13, 1, 5, 77, 77},
         blank(5) + "\r" + TIMER13 + cells(1, 4)},
        {"wider", {"Timer", 13, 1, 5, 77, 77}, {"Timer", 13, 3, 10, 77, 77}, "\r" + TIMER13 + cells(3, 7)},
        {"label dropped",
         {"Timer", 13, 5, 5, 77, 77},
         {nullptr, 13, 5, 5, 77, 77},
         blank(13) + "\r" + cells(5, 0)},
        // The first bar's eraser would blank 13 columns and end the line; a redraw of
        // the same width must do neither.
        {"after a bar that keeps less",
         {"Timer", 13, 2, 5, 77, 5},
         {"Timer", 13, 2, 5, 77, 77},
         "\r" + TIMER13 + cells(2, 3)},
        {"width 0 blanks the whole bar",
         {"Timer", 13, 2, 5, 77, 77},
         {nullptr, 0, 0, 0, 0, 0},
         blank(18) + "\r"},
    };
    for (const Case& c : cases) {
        SetUp();
        draw(c.first);
        // Only what the second draw prints is compared.
        recorded_out.clear();
        draw(c.second);
        EXPECT_EQ(recorded_out, c.bytes) << c.what;
        EXPECT_EQ(msg_hook, progress_erase) << c.what;
    }
}

TEST_F(Bar, WidthZeroWithoutABarPrintsNothingAndLeavesTheHook)
{
    // Any hook other than progress_erase means that no bar stands on the line, so the old width
    // must not lead to blanking.
    msg_hook = sentinel_hook;
    drawn_width = 18;  // stale: the bar was interrupted by a message
    progress_draw("Timer", 13, 2, 5, 0, 0);
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(drawn_width, 0);
    EXPECT_EQ(msg_hook, sentinel_hook);
}

TEST_F(Bar, AMessageKeepsTheLeadingColumnsAndMovesToTheNextLine)
{
    struct Case {
        uint16_t keep;
        std::string bytes;  // printed by the message
    };
    // The bar is 13 + 5 = 18 columns wide, so keeping 77 or 18 blanks nothing and keeping 5 blanks
    // 13. When nothing is kept the line is empty again, and the message starts on it without a
    // line feed.
    const Case cases[] = {
        {77, "\nReading a.csv\n"},
        {18, "\nReading a.csv\n"},
        {5, blank(13) + "\nReading a.csv\n"},
        {0, blank(18) + "Reading a.csv\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        progress_draw("Timer", 13, 2, 5, 77, c.keep);
        recorded_out.clear();
        msg_out(MSG_VERB_NAME, "Reading", "a.csv");
        EXPECT_EQ(recorded_out, c.bytes) << "keep " << c.keep;
        EXPECT_EQ(msg_hook, nullptr) << "keep " << c.keep;
    }
}

TEST_F(Bar, UpdateBarStaysAsTheRecordOfItsLine)
{
    progress_label("Timer", 13);
    progress_update(2, 5);
    msg_out(MSG_LINE, "Reading a.csv");
    // The first message ended the bar's line and removed the hook, so this one gets no extra line
    // feed, and the next update draws on a new line with nothing to blank.
    msg_out(MSG_LINE, "Reading b.csv");
    progress_update(3, 5);
    EXPECT_EQ(recorded_out,
              "\r" + TIMER13 + cells(2, 3) + "\nReading a.csv\nReading b.csv\n\r" + TIMER13 + cells(3, 2));
}

TEST_F(Bar, ClearBlanksAShownBarAndForgetsTheLabel)
{
    progress_label("Timer", 13);
    progress_update(2, 5);
    recorded_out.clear();
    progress_clear();
    EXPECT_EQ(recorded_out, blank(18) + "\r");
    EXPECT_EQ(msg_hook, nullptr);
    EXPECT_EQ(label_text, nullptr);

    recorded_out.clear();
    // The column width is forgotten together with the label text: the new line has the two cells
    // alone.
    progress_update(1, 2);
    EXPECT_EQ(recorded_out, "\r" + cells(1, 1));
}

TEST_F(Bar, ClearWithoutABarPrintsNothing)
{
    struct Case {
        const char* what;
        bool interrupted;  // a bar was drawn, then closed by a message
    };
    for (const Case& c : {Case{"fresh program", false}, Case{"after a message", true}}) {
        SetUp();
        progress_label("Timer", 13);
        if (c.interrupted) {
            progress_update(5, 5);
            // Even an empty message runs the hook and so closes the bar. What that prints is
            // cleared below, leaving only the output of progress_clear.
            msg_out("");
        }
        recorded_out.clear();
        progress_clear();
        EXPECT_EQ(recorded_out, "") << c.what;
        EXPECT_EQ(msg_hook, nullptr) << c.what;
        EXPECT_EQ(label_text, nullptr) << c.what;
        EXPECT_EQ(label_width, 0) << c.what;
    }
}

// A Russian label goes out as our text, one character a piece, so that a terminal that
// shows it in UTF-8 still takes one column a letter and the widths stay counted right.
TEST_F(Bar, ARussianLabelIsOurTextOneColumnALetter)
{
    progress_draw("Таймер"_cp866, 13, 2, 5, 77, 77);
    EXPECT_EQ(recorded_out, "\r" + std::string("Таймер"_cp866.bytes) + "       " + cells(2, 3));
    // One mark for the CR, 13 for the label column (6 letters and 7 spaces) and 5 for the cells
    // make 19. The CR takes no column, hence the width of 18 below.
    EXPECT_EQ(recorded_kinds, std::string(19, 'o'));
    EXPECT_EQ(drawn_width, 18);
}
