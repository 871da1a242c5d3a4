/*
 * Checks the string and number helpers of the console code at the edges of their size arguments.
 * Sizes count the terminator, so a size of 6 leaves room for five characters. The buffers are
 * larger than the sizes passed or filled with a known byte first, which makes a write past the
 * limit show.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "console/text.h"

TEST(TextCopy, KeepsTheFirstSizeMinusOneBytesAndPadsWithTerminators)
{
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    text_copy(buffer, "0123456789", 6);
    EXPECT_STREQ(buffer, "01234");
    EXPECT_EQ(buffer[6], 'X');  // nothing beyond the size is touched

    std::memset(buffer, 'X', sizeof buffer);
    text_copy(buffer, "ab", 6);
    // Compares six bytes by count, since EXPECT_STREQ would stop at the first terminator and miss
    // the padding behind it.
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0\0", 6));

    text_copy(buffer, "abc", 1);
    EXPECT_STREQ(buffer, "");

    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(text_copy(buffer, "abc", 0), buffer);
    EXPECT_EQ(buffer[0], 'X');
}

TEST(TextAppend, NeverGrowsBeyondSizeMinusOne)
{
    char buffer[8] = "abcde";
    text_append(buffer, "xyz", 6);
    EXPECT_STREQ(buffer, "abcde");  // already size - 1 characters

    char small[8] = "ab";
    text_append(small, "cdefgh", 6);
    EXPECT_STREQ(small, "abcde");

    char empty[8] = "";
    text_append(empty, "0123456789", 6);
    EXPECT_STREQ(empty, "01234");  // as text_copy

    // With no terminator within its size, the array may be read by count but not as a C string.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    text_append(unterminated, "x", 4);
    EXPECT_EQ(std::string(unterminated, 4), "abcd");

    char untouched[4] = "ab";
    text_append(untouched, "x", 0);
    EXPECT_STREQ(untouched, "ab");
}

TEST(NumberText, Extremes)
{
    EXPECT_STREQ(long_text(0), "0");
    EXPECT_STREQ(long_text(-5), "-5");
    EXPECT_STREQ(long_text(INT32_MIN), "-2147483648");
    EXPECT_STREQ(long_text(INT32_MAX), "2147483647");
    EXPECT_STREQ(ulong_text(UINT32_MAX), "4294967295");
    EXPECT_STREQ(ulong_text(0), "0");
}

TEST(NumberText, SharesOneBuffer)
{
    char* first = long_text(12);
    char* second = long_text(345);
    // A result lasts until the next call of either function, so a caller that needs two numbers at
    // once must copy the first.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "345");
    ulong_text(7);
    EXPECT_STREQ(first, "7");
}
