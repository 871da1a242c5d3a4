// The evaluator with fatal_exit replaced by a handler that counts and returns, so that
// each report is read from the recorded output and the evaluation is seen to stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "calc/expr.h"
#include "console/console.h"
#include "tests/fakes/recording_out.h"

// The outcome expected of an evaluation; NONE stands for a value without any output.
enum Report { NONE, TOO_LONG, INVALID, DIV_ZERO };

// Builds the expected line from the caller's text, not from the rewritten one. Any report other
// than the first two gets the division prefix, so it must not be called with NONE.
static std::string report_line(Report report, const std::string& text)
{
    const char* prefix = report == TOO_LONG  ? "Too long expression: "
                         : report == INVALID ? "Invalid expression: "
                                             : "Divide by 0 in expression: ";
    return prefix + text + "\n";
}

// The counter and the recorded output are cleared before each evaluation, so one test can run many
// texts and still check the reports of each alone.
class Expr : public ::testing::Test {
  protected:
    void SetUp() override { console_restart(); }
    void TearDown() override { fatal_exit = msg_exit_fatal; }

    int16_t evaluate(const std::string& text)
    {
        fatal_calls = 0;
        recorded_out.clear();
        return expr_eval(text.c_str());
    }

    // A value without any output, or exactly one report line, a 0 and nothing more.
    void expect_outcome(const std::string& text, int16_t value, Report report)
    {
        SCOPED_TRACE("text \"" + text + "\"");
        int16_t got = evaluate(text);
        if (report == NONE) {
            EXPECT_EQ(got, value);
            EXPECT_EQ(fatal_calls, 0);
            EXPECT_EQ(recorded_out, "");
        } else {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(fatal_calls, 1);
            EXPECT_EQ(recorded_out, report_line(report, text));
        }
    }
};

// The value matters for NONE alone; with a report, expect_outcome demands a result of 0 whatever
// stands here.
struct Case {
    std::string text;
    int16_t value;
    Report report;
};

// Returned const, so that "text" + repeat(...) copies: GCC 12 at -O2 wrongly reports
// -Wrestrict when a C string is inserted before a temporary string.
static const std::string repeat(size_t count, char c)
{
    return std::string(count, c);
}

// Operators of one rank go from left to right, '^' included: 2^3^2 is 8^2 = 64. A leading sign
// applies last, so -2^2 is 0-4 = -4. A missing right operand leaves the left value, as in 1+
// giving 1. A bracket straight after a number repeats the operator before it: 1+2(3) gives 1+2+3 =
// 6 and 2*3(4) gives 2*3*4 = 24.
TEST_F(Expr, EdgeCases)
{
    // Results are cut to 16 bits at the end, not on the way: 100000/10 is 10000, while 2^16+2^15 =
    // 98304 comes back as -32768. Removed characters do not count towards the length, so 300
    // blanks before a 1 are fine. The two texts with a stray ')' and 260 ones show that whichever
    // fault comes first in the text is reported.
    const std::vector<Case> cases = {
        {"1+2*3", 7, NONE},
        {"2*3^2", 18, NONE},
        {"2^3^2", 64, NONE},
        {"-2^2", -4, NONE},
        {"8/2/2", 2, NONE},
        {"1-2-3", -4, NONE},
        {"-7/2", -3, NONE},
        {"-7%3", -1, NONE},
        {"7%(0-3)", 1, NONE},
        {"12:4", 3, NONE},
        {"2*(-3)", -6, NONE},
        {"+5", 5, NONE},
        {"+", 0, NONE},
        {"-", 0, NONE},
        {"1+", 1, NONE},
        {"(1+)*2", 2, NONE},
        {"1+2(3)", 6, NONE},
        {"2*3(4)", 24, NONE},
        {"1+2*-3", 0, NONE},
        {"2*-3", 0, INVALID},
        {"2^-1", 0, INVALID},
        {"7%-3", 0, INVALID},
        {"1+*2", 0, INVALID},
        {"*2", 0, INVALID},
        {"(*2)", 0, INVALID},
        {"((1)", 0, INVALID},
        {"1)", 0, INVALID},
        {"1.5", 0, INVALID},
        {"1,5", 0, INVALID},
        {"abc", 0, NONE},
        {"x+1", 1, NONE},
        {"1e3", 13, NONE},
        {"1 + 2", 3, NONE},
        {"1#2$3", 123, NONE},
        {"2^10", 1024, NONE},
        {"2^15", -32768, NONE},
        {"2^16", 0, NONE},
        {"2^16+2^15", -32768, NONE},
        {"100000/10", 10000, NONE},
        {"5^0", 1, NONE},
        {"0^0", 1, NONE},
        {"2^(0-1)", 0, NONE},
        {"(0-1)^(0-1)", -1, NONE},
        {"(0-1)^(0-2)", 1, NONE},
        {"7/0", 0, DIV_ZERO},
        {"7:0", 0, DIV_ZERO},
        {"7%0", 0, DIV_ZERO},
        {"0^(0-1)", 0, DIV_ZERO},
        {"1/0+-2", 0, DIV_ZERO},
        {repeat(252, '0') + "5", 5, NONE},
        {repeat(254, '1'), 0, TOO_LONG},
        {repeat(300, ' ') + "1", 1, NONE},
        {"-" + repeat(252, '1'), 0, TOO_LONG},
        {repeat(246, '0') + "1+2*3", 7, NONE},
        {repeat(247, '0') + "1+2*3", 0, TOO_LONG},
        {")" + repeat(260, '1'), 0, INVALID},
        {repeat(260, '1') + ")", 0, TOO_LONG},
    };
    for (const Case& c : cases)
        expect_outcome(c.text, c.value, c.report);
}

// Texts for which the rewriting gives no value end as invalid expressions.
TEST_F(Expr, TextsWithoutAValueAreInvalid)
{
    // In the last text the bracket fault is met before 1/0 is worked out, so the report is not the
    // one for a division.
    for (const char* text : {"(1)2", "2(3)", "(1)(2)", "()", "1+()", "", "   ", "\t\x01$#", "((1)2)",
                             "(1)2+3", "(())", "((1)2)+1/0"})
        expect_outcome(text, 0, INVALID);
}

// The rewriting drops blanks, puts a 0 before a sign that opens the text or a bracket, and
// brackets operations that bind tighter than the one before them, so that plain left-to-right
// evaluation gives the right order.
TEST_F(Expr, WorkingTextAfterRewriting)
{
    struct Rewrite {
        std::string text, working;
    };
    // In 1+2^3*4 one pass brackets 2^3 and another brackets the product, giving 1+((2^3)*4). 2^3*4
    // needs no brackets, since left to right already works out 8*4. In 1+2*-3 the bracket closes
    // before the '-', leaving 1+(2*)-3, which is 1+2-3 = 0, the value expected in EdgeCases.
    const std::vector<Rewrite> cases = {
        {"-2^2", "0-(2^2)"},         {"1+2*3", "1+(2*3)"},       {"2*3^2", "2*(3^2)"},
        {"1+2*3*4", "1+((2*3)*4)"},  {"1+2^3*4", "1+((2^3)*4)"}, {"2*3^2^2", "2*((3^2)^2)"},
        {"-(1+2)*3", "0-((1+2)*3)"}, {"2*(-3)", "2*(0-3)"},      {"2^3^2", "2^3^2"},
        {"1+2*-3", "1+(2*)-3"},      {"1+2*3+4", "1+(2*3)+4"},   {"1+2*(3+4)-5", "1+(2*(3+4))-5"},
        {"(1+2)*3", "(1+2)*3"},      {"1-(2*3)", "1-(2*3)"},     {"2^3*4", "2^3*4"},
        {"1*2+3", "1*2+3"},          {"1+*2", "1+(*2)"},         {"+(-1)", "0+(0-1)"},
        {" 1 +\t2 ", "1+2"},         {"1-2:3%4", "1-((2:3)%4)"},
    };
    for (const Rewrite& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        char buffer[EXPR_BUFFER];
        fatal_calls = 0;
        const char* working = expr_working_text(c.text.c_str(), buffer);
        ASSERT_NE(working, nullptr);
        // The buffer begins with a '(' of its own, which belongs neither to the returned text nor
        // to its length.
        EXPECT_EQ(working, buffer + 1);
        EXPECT_EQ(buffer[0], '(');
        EXPECT_EQ(std::string(working), c.working);
        EXPECT_EQ(fatal_calls, 0);
    }
}

// The limit of 253 characters holds after the removal and after every insertion,
// whichever step makes the text longer.
TEST_F(Expr, LengthLimitAfterEachStep)
{
    struct Limit {
        std::string text;
        size_t working_length;  // 0: too long
    };
    // Becomes 506 bytes, of which 253 remain once the blanks are removed.
    std::string spaced;
    for (int i = 0; i < 253; i++)
        spaced += " 1";
    // The lengths count what the rewriting adds. "1+(-", 247 ones and ")" are 252 characters, and
    // the 0 before the sign makes 253. With 242 zeros, "1+2^3*4" brings the text to 249, and two
    // pairs of parentheses bring it to 253; one more zero is too many.
    const std::vector<Limit> cases = {
        {repeat(253, '7'), 253},
        {repeat(254, '7'), 0},
        {spaced, 253},
        {spaced + "1", 0},
        {"-" + repeat(251, '1'), 253},  // the sign's 0 is the 253rd
        {"-" + repeat(252, '1'), 0},
        {"1+(-" + repeat(247, '1') + ")", 253},
        {"1+(-" + repeat(248, '1') + ")", 0},
        {repeat(246, '0') + "1+2*3", 253},  // both parentheses fit
        {repeat(247, '0') + "1+2*3", 0},  // the ')' would be the 254th
        {repeat(248, '0') + "1+2*3", 0},  // already the '(' would be
        {repeat(246, '0') + "1+2^3", 253},
        {repeat(247, '0') + "1+2^3", 0},
        {repeat(242, '0') + "1+2^3*4", 253},  // both passes insert
        {repeat(243, '0') + "1+2^3*4", 0},
    };
    for (const Limit& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " bytes");
        char buffer[EXPR_BUFFER];
        fatal_calls = 0;
        recorded_out.clear();
        const char* working = expr_working_text(c.text.c_str(), buffer);
        if (c.working_length == 0) {
            EXPECT_EQ(working, nullptr);
            EXPECT_EQ(fatal_calls, 1);
            // The report carries the text as passed in, even when an insertion made it too long.
            EXPECT_EQ(recorded_out, report_line(TOO_LONG, c.text));
        } else {
            ASSERT_NE(working, nullptr);
            EXPECT_EQ(std::strlen(working), c.working_length);
            EXPECT_EQ(fatal_calls, 0);
        }
    }
}

// Every evaluation stops at its first report: one line, and a 0 for the caller.
TEST_F(Expr, StopsAtTheFirstReport)
{
    // An unclosed bracket is found before any arithmetic, so "(1/0" is invalid rather than a
    // division by 0. In "1/0+2*-3" the division comes first from the left and wins over the fault
    // after it. The length is also checked before operators are applied: '*' with 300 ones is too
    // long, although "*2" is invalid.
    const std::vector<Case> cases = {
        {"1/0+1/0", 0, DIV_ZERO},
        {"1/0+2*-3", 0, DIV_ZERO},
        {"))", 0, INVALID},
        {"1.5+7/0", 0, INVALID},
        {"(1/0", 0, INVALID},
        {"1+*(1/0)", 0, INVALID},
        {"*" + repeat(300, '1'), 0, TOO_LONG},
        {"1+" + repeat(300, '.'), 0, TOO_LONG},
    };
    for (const Case& c : cases)
        expect_outcome(c.text, c.value, c.report);
}

TEST_F(Expr, ReportsNameTheCallersText)
{
    std::string text = " 7 / 0 ";
    evaluate(text);
    // Compares addresses: expr_text keeps the caller's pointer and not a copy, so the caller's
    // string must live as long as expr_text is read.
    EXPECT_EQ(expr_text, text.c_str());
    EXPECT_EQ(text, " 7 / 0 ");
    EXPECT_EQ(recorded_out, "Divide by 0 in expression:  7 / 0 \n");

    evaluate("%d%s");  // the text is a value of the message, never its format
    EXPECT_EQ(recorded_out, "Invalid expression: %d%s\n");
}

// 32-bit wrapping, seen through the low 16 bits or through a division by 65536.
TEST_F(Expr, WrapsModulo32Bits)
{
    // Dividing by 65536 brings the upper half into view: 2147483647+1 wraps to -2147483648, which
    // gives -32768. 46341*46341 = 2147488281 wraps to -2147479015, and the quotient is cut towards
    // zero to -32767. The lowest number divided by -1 must wrap to itself and leave remainder 0,
    // although that division overflows a C++ int.
    const std::vector<Case> cases = {
        {"4294967296", 0, NONE},
        {"4294967301", 5, NONE},
        {"4294967295", -1, NONE},
        {"65537", 1, NONE},
        {"(2147483647+1)/65536", -32768, NONE},
        {"(0-2147483647-2)/65536", 32767, NONE},
        {"(65536*65536+3)", 3, NONE},
        {"(46341*46341)/65536", -32767, NONE},
        {"(0-2147483647-1)/(0-1)/65536", -32768, NONE},
        {"(0-2147483647-1):(0-1)/65536", -32768, NONE},
        {"(0-2147483647-1)%(0-1)+5", 5, NONE},
        {"(0-2147483647-1)/1/65536", -32768, NONE},
        {"(0-2147483647-1)%7", -2, NONE},
        {"(0-2)^31/65536", -32768, NONE},
    };
    for (const Case& c : cases)
        expect_outcome(c.text, c.value, c.report);

    // Keeping 16 bits at each step gives the same low bits as the evaluator's 32-bit wrapping,
    // because 65536 divides 2^32.
    uint32_t ones = 0;  // 253 ones read modulo 2^16 directly
    for (int i = 0; i < 253; i++)
        ones = (ones * 10 + 1) & 0xFFFF;
    expect_outcome(repeat(253, '1'), static_cast<int16_t>(ones), NONE);
}

// Writes a negative number as a bracketed subtraction, because a sign straight after '^' is
// invalid and a leading one applies last: -3^2 would be -9, where (0-3)^2 is 9.
static std::string literal(int64_t value)
{
    return value < 0 ? "(0-" + std::to_string(-value) + ")" : std::to_string(value);
}

// '^' against its definition: b factors of a, or 1 divided by a |b| times.
TEST_F(Expr, PowerFollowsItsDefinition)
{
    const std::vector<int64_t> bases = {-5, -3, -2,  -1,    0,     1,         2,
                                        3,  7,  255, 65535, 65537, 123456789, 2147483647};
    for (int64_t a : bases) {
        for (int64_t b = -6; b <= 70; b++) {
            std::string text = literal(a) + "^" + literal(b);
            if (a == 0 && b < 0) {
                expect_outcome(text, 0, DIV_ZERO);
                continue;
            }
            // Multiplies as unsigned, since signed overflow is undefined. Dividing cannot
            // overflow: starting from 1, the quotient stays 1, -1 or 0, and a base of 0 with a
            // negative exponent was dealt with above. An exponent of 0 skips the loop and leaves
            // 1, for 0^0 too.
            int32_t expected = 1;
            for (int64_t k = 0; k < (b < 0 ? -b : b); k++) {
                if (b > 0)
                    expected =
                        static_cast<int32_t>(static_cast<uint32_t>(expected) * static_cast<uint32_t>(a));
                else
                    expected /= static_cast<int32_t>(a);
            }
            expect_outcome(text, static_cast<int16_t>(expected), NONE);
        }
    }
}

TEST_F(Expr, PowerWithHugeExponentsAnswersAtOnce)
{
    // Modulo 2^16 every odd number has an order dividing 2^14, so only the
    // exponent modulo 2^14 matters for 3: 2147483647 leaves 16383.
    uint32_t three = 1;
    for (int i = 0; i < 16383; i++)
        three = (three * 3) & 0xFFFF;
    // For negative exponents only the bases 1 and -1 keep a value other than 0, and for -1 the
    // parity decides: the exponent -2147483648 is even and gives 1, -2147483647 is odd and gives
    // -1.
    const std::vector<Case> cases = {
        {"1^2147483647", 1, NONE},
        {"2^2147483647", 0, NONE},
        {"(0-1)^(0-2147483647-1)", 1, NONE},
        {"(0-1)^(0-2147483647)", -1, NONE},
        {"(0-1)^2147483647", -1, NONE},
        {"1^(0-2147483647-1)", 1, NONE},
        {"(0-2147483647-1)^(0-2147483647-1)", 0, NONE},
        {"7^(0-2147483647-1)", 0, NONE},
        {"0^(0-2147483647-1)", 0, DIV_ZERO},
        {"0^2147483647", 0, NONE},
        {"3^2147483647", static_cast<int16_t>(three), NONE},
    };
    // Runs 220 evaluations in all. One multiplication per unit of the exponent would take about
    // two billion steps for a single case, far beyond the second allowed.
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 20; round++)
        for (const Case& c : cases)
            expect_outcome(c.text, c.value, c.report);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Random short texts over the expression alphabet: each gives a value without output
// or exactly one report, and the sanitizer build watches every step.
TEST_F(Expr, RandomTextsGiveAValueOrOneReport)
{
    static const char alphabet[] = "0123456789+-*/:%^()(() .,&'x\t";
    // The fixed seed makes each run try the same texts, so a failure can be repeated. The numbers
    // are reduced with % because the standard library's distributions may differ between
    // implementations.
    std::mt19937 random(20000428);
    for (int round = 0; round < 6000; round++) {
        // Every tenth text may have up to 299 characters and so pass the limit of 253; the others
        // stay below 24.
        size_t length = round % 10 == 0 ? random() % 300 : random() % 24;
        std::string text;
        for (size_t i = 0; i < length; i++) {
            // One character in sixteen or so is an arbitrary byte from 1 to 255. Zero is left out
            // because it would end the C string early and the reported text would no longer match.
            char c = random() % 16 == 0 ? static_cast<char>(1 + random() % 255)
                                        : alphabet[random() % (sizeof alphabet - 1)];
            text.push_back(c);
        }
        SCOPED_TRACE("text \"" + text + "\"");
        int16_t value = evaluate(text);
        ASSERT_LE(fatal_calls, 1);
        if (fatal_calls == 0) {
            ASSERT_EQ(recorded_out, "");
            char buffer[EXPR_BUFFER];
            // A text that gave a value must also have a working text within the limit, so the
            // rewriting is run again on its own.
            const char* working = expr_working_text(text.c_str(), buffer);
            ASSERT_NE(working, nullptr);
            ASSERT_LE(std::strlen(working), EXPR_LIMIT);
            continue;
        }
        ASSERT_EQ(value, 0);
        // Which report a random text earns is not predicted; the output must equal one of the
        // three lines exactly, which also rules out a second line.
        bool known = recorded_out == report_line(TOO_LONG, text) ||
                     recorded_out == report_line(INVALID, text) ||
                     recorded_out == report_line(DIV_ZERO, text);
        ASSERT_TRUE(known) << recorded_out;
    }
}
