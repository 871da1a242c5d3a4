/*
 * Checks how a program's argument list is prepared before its real work: the list is wrapped,
 * leading "+" words are taken off and counted as verbosity, and a run with too few parameters is
 * turned away with a usage text. The switch cases go through strip, which turns the result into
 * plain values to compare. Verbosity, the recorded output and the exit hook are globals, so they
 * are set before use, and verbosity and the hook are put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/frame.h"
#include "tests/fakes/recording_out.h"

// Runs the frame's switch step on an argument list and gives back the parameters
// left, the verbosity it reached, and entry 0.
struct Stripped {
    std::vector<std::string> params;
    int16_t verbosity;
    std::string path;
};

static Stripped strip(std::vector<std::string> words)
{
    // These pointers lead into the strings of words, so words must stay unchanged until the
    // results are copied out.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    verbosity = 0;
    Args args = frame_args(static_cast<int>(words.size()), argv.data());
    frame_switches(&args);
    // Copied before verbosity is reset below.
    Stripped result{{}, verbosity, args.text[0]};
    for (int i = 1; i < args.count; i++)
        result.params.push_back(args.text[i]);
    verbosity = 0;
    return result;
}

TEST(Frame, LeadingPlusSignsAreSwitches)
{
    using V = std::vector<std::string>;
    struct Case {
        V words;
        V params;
        int16_t verbosity;
    };
    // Only a word that is exactly "+" counts, and the first other word ends the switches: "+",
    // "+", "A" gives 2 and leaves "A".
    const std::vector<Case> cases = {
        {{"colcopy", "A", "B"}, {"A", "B"}, 0},
        {{"colcopy", "+", "A", "B"}, {"A", "B"}, 1},
        {{"colcopy", "+", "+", "A"}, {"A"}, 2},
        {{"colcopy", "+"}, {}, 1},
        {{"colcopy", "A", "+", "B"}, {"A", "+", "B"}, 0},  // a later "+" is a parameter
        {{"colcopy", "++", "A", "B"}, {"++", "A", "B"}, 0},
        {{"colcopy", "+a", "+"}, {"+a", "+"}, 0},
        {{"colcopy", ""}, {""}, 0},
    };
    for (const Case& c : cases) {
        Stripped s = strip(c.words);
        EXPECT_EQ(s.params, c.params) << c.words.size();
        EXPECT_EQ(s.verbosity, c.verbosity);
        EXPECT_EQ(s.path, "colcopy");
    }
}

TEST(Frame, EmptyArgumentListReadsAsAnEmptyPath)
{
    char* no_path[] = {nullptr};
    struct Case {
        int count;
        char** text;
    };
    for (const Case& c : {Case{0, nullptr}, Case{1, nullptr}, Case{1, no_path}}) {
        Args args = frame_args(c.count, c.text);
        EXPECT_EQ(args.count, 1);
        EXPECT_STREQ(args.text[0], "");
        frame_switches(&args);
        EXPECT_EQ(args.count, 1);
    }
}

static int usage_exits;
// Returns instead of ending the process, so frame_need can go on to give false.
static void count_exit()
{
    usage_exits++;
}

TEST(Frame, TooFewParametersShowTheUsageTextAsItsOwnFormat)
{
    char path[] = "prog";
    char one[] = "A";
    char* argv[] = {path, one, nullptr};
    Args args = frame_args(2, argv);
    recorded_out.clear();
    msg_hook = nullptr;
    fatal_exit = count_exit;
    usage_exits = 0;
    // The count of 2 includes the path, leaving one parameter: a need of 1 is met, a need of 2 is
    // not.
    EXPECT_TRUE(frame_need(args, 1, "usage: + - % ^\n"));
    EXPECT_EQ(recorded_out, "");
    EXPECT_FALSE(frame_need(args, 2, "usage: + - % ^\n"));
    EXPECT_EQ(recorded_out, "usage: + - % ^\n");
    EXPECT_EQ(usage_exits, 1);
    fatal_exit = msg_exit_fatal;
}
