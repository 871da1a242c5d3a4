#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/cp866.h"
#include "console/format.h"

static std::string formatted;
static std::string formatted_kinds;  // per byte: 'o' ours, 'u' the user's

// Appends, because one message may arrive in several pieces. Both strings grow by the same count,
// so position i in one describes byte i in the other.
static void collect(const char* bytes, size_t count, StdoutKind kind)
{
    formatted.append(bytes, count);
    formatted_kinds.append(count, kind == TEXT_OWN ? 'o' : 'u');
}

template <class... A>
static std::string format(OwnText format, const A&... values)
{
    // The empty entry at the end keeps the array from having no elements when there are no values;
    // the count passed to msg_format leaves it out.
    const MsgArg args[] = {msg_arg(values)..., MsgArg{}};
    formatted.clear();
    formatted_kinds.clear();
    msg_format(collect, format, args, sizeof...(A));
    return formatted;
}

struct Case {
    OwnText format;
    std::string expected;
};

TEST(Format, WithoutValues)
{
    // An invalid conversion ends all interpretation instead of being skipped: in "x %q %d" the
    // later %d is printed as written, although a valid %d without a value prints nothing.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain\n", "plain\n"},
        {"100%", "100%"},  // a lone '%' at the end prints itself
        {"a %% b", "a % b"},
        {"% ^\nrest %d %s", "% ^\nrest %d %s"},  // no valid conversion: the rest is literal
        {"x %q %d", "x %q %d"},
        {"%-", "%-"},
        {"%5.", "%5."},
        {"%e %d", "%e %d"},  // a conversion the programs never use
        {"%", "%"},
        {"o", "o"},  // the progress bar's one-character formats
        {".", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.format), c.expected) << c.format.bytes;
}

TEST(Format, Conversions)
{
    EXPECT_EQ(format("%s = %d\n", "1+2", int16_t{3}), "1+2 = 3\n");
    EXPECT_EQ(format("%d", int16_t{-32768}), "-32768");
    EXPECT_EQ(format("%d", INT32_MIN), "-2147483648");
    EXPECT_EQ(format("%u", UINT32_MAX), "4294967295");
    EXPECT_EQ(format("%u", -1), "4294967295");
    EXPECT_EQ(format("%x %X %o", 255, 255, 8), "ff FF 10");
    EXPECT_EQ(format("%c", '\n'), "\n");
    EXPECT_EQ(format("%s %s: %s\n", "Can't open", "a.csv", "Access denied"),
              "Can't open a.csv: Access denied\n");
    EXPECT_EQ(format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(format("%s", "%d"), "%d");  // values are never formats
}

TEST(Format, FlagsWidthAndPrecision)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {format("[%5d]", 42), "[   42]"},
        {format("[%-5d]", 42), "[42   ]"},
        {format("[%05d]", -42), "[-0042]"},
        {format("[%+d]", 7), "[+7]"},
        {format("[% d]", 7), "[ 7]"},
        {format("[%.3d]", 7), "[007]"},
        {format("[%.0d]", 0), "[]"},
        {format("[%ld]", 12L), "[12]"},
        {format("[%hd]", 12), "[12]"},
        {format("[%6s]", "ab"), "[    ab]"},
        {format("[%-6s]", "ab"), "[ab    ]"},
        {format("[%.2s]", "abcdef"), "[ab]"},
        {format("[%*d]", 4, 1), "[   1]"},
        {format("[%-*d]", 4, 1), "[1   ]"},
        {format("[%*d]", -4, 1), "[1   ]"},
        {format("[%.*s]", 1, "xyz"), "[x]"},
        {format("[%.*s]", -1, "xyz"), "[xyz]"},  // a negative precision is none
        {format("[%*d]", "text", 1), "[1]"},  // a width that is no number is 0
        {format("[%*d]"), "[]"},
        {format("[%*d]", INT64_MIN, 1).size() == 65535 + 2 ? "ok" : "capped width wrong", "ok"},
        {format("[%*d]", INT64_MAX, 1).size() == 65535 + 2 ? "ok" : "capped width wrong", "ok"},
        {format("[%3c]", 'z'), "[  z]"},
        {format("[%99999999999d]", 1).size() == 65535 + 2 ? "ok" : "capped width wrong", "ok"},
        // Zeros fill the width only right-aligned, without a precision, where the number is narrower.
        {format("[%02d]", 123), "[123]"},
        {format("[%-05d]", 42), "[42   ]"},
        {format("[%05.1d]", 42), "[   42]"},
        {format("[%i]", -5), "[-5]"},
        {format("[%#d]", 12), "[12]"},  // the alternate form changes nothing of a decimal
        // Length modifiers are read and change nothing: every value is as wide as given.
        {format("[%lld|%hhd|%Ld|%jd|%zd|%td]", 1, 2, 3, 4, 5, 6), "[1|2|3|4|5|6]"},
        // Widths and precisions of 0, given and through '*': a precision of 0 prints
        // no character of a text and no digit of a zero.
        {format("[%.*s]", 0, "xyz"), "[]"},
        {format("[%.0s]", "xyz"), "[]"},
        {format("[%.s]", "xyz"), "[]"},  // a '.' without digits is 0
        {format("[%*s]", 0, "ab"), "[ab]"},
        {format("[%*d]", 0, 5), "[5]"},
        {format("[%0d]", 5), "[5]"},  // a 0 there is the flag, and the width is none
        {format("[%.*d]", 0, 0), "[]"},
        {format("[%.*d]", 0, 7), "[7]"},
        {format("[%.d]", 0), "[]"},
        {format("[%.*s]", INT64_MAX, "xyz"), "[xyz]"},
        {format("[%.*d]", -5, 7), "[7]"},
        {format("[%-*s]", -3, "a"), "[a  ]"},
        // Flags together: '-' wins over '0', a precision turns '0' off, '+' wins over ' '.
        {format("[%05.3d]", 42), "[  042]"},
        {format("[%05.0d]", 42), "[   42]"},
        {format("[%05.0d]", 0), "[     ]"},
        {format("[%+ d]", 7), "[+7]"},
        {format("[% +d]", 7), "[+7]"},
        {format("[%+d]", -7), "[-7]"},
        {format("[%+05d]", 7), "[+0007]"},
        {format("[%-3c]", 'z'), "[z  ]"},
        // The other conversions.
        {format("[%x]", -1), "[ffffffff]"},
        {format("[%o]", 0), "[0]"},
        // A number through %s takes the width, and never a precision.
        {format("[%5s]", 12), "[   12]"},
        {format("[%.4s]", 12), "[12]"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

TEST(Format, ValuesThatDoNotMatchTheirConversion)
{
    // Where value and conversion disagree, the value's own type decides how it prints.
    EXPECT_EQ(format("%d and %s"), " and ");  // missing values print nothing
    EXPECT_EQ(format("%s", 12), "12");
    EXPECT_EQ(format("%d", "text"), "text");
    EXPECT_EQ(format("%s", 'q'), "q");
    EXPECT_EQ(format("%d %d", 1, 2, 3), "1 2");  // extra values are ignored
}

// A terminal that reads UTF-8 shows our pieces converted and the user's as they are, so
// every byte must come out with the right kind: 'o' ours, 'u' the user's.
TEST(Format, EachPieceCarriesItsKind)
{
    struct KindCase {
        const char* what;
        // The order of these two matters: a braced list is evaluated left to right, so format runs
        // before formatted_kinds is copied.
        std::string got, got_kinds;
        std::string bytes, kinds;
    };
    const std::string label = "Метка"_cp866.bytes;
    // In the first row the label's five single-byte letters and ": " give seven o, the user's two
    // bytes give uu and the newline a last o. Precision counts bytes, so %.3s cuts the second
    // two-byte UTF-8 letter in half.
    const KindCase cases[] = {
        {"the format and an own text are ours, a plain text the user's",
         format("%s: %s\n", "Метка"_cp866, "a\x8F"), formatted_kinds, label + ": a\x8F\n", "ooooooouuo"},
        {"numbers, characters and padding are ours", format("[%4s|%-3d|%c]", "ab", 7, 'x'), formatted_kinds,
         "[  ab|7  |x]", "ooouuooooooo"},
        {"a precision cuts either kind", format("%.2s%.3s", "Метка"_cp866, "\xD0\x9F\xD0\x9F"),
         formatted_kinds, label.substr(0, 2) + "\xD0\x9F\xD0", "oouuu"},
        {"a user's text through %d stays the user's", format("%d", "\xFF"), formatted_kinds, "\xFF", "u"},
        {"the rest after an invalid conversion is ours", format("%q %s", "x"), formatted_kinds, "%q %s",
         "ooooo"},
        {"a missing text reads as ours", format("%s", static_cast<const char*>(nullptr)), formatted_kinds,
         "(null)", "oooooo"},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(c.got, c.bytes) << c.what;
        EXPECT_EQ(c.got_kinds, c.kinds) << c.what;
    }
}
