/*
 * Compares the bytes of `_cp866` literals with code page 866 bytes written out by hand, for
 * Russian letters, a mixed word, ASCII and the empty literal.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/cp866.h"

TEST(Cp866, RussianLettersBecomeTheirCodePageBytes)
{
    EXPECT_EQ(std::string("АЯапряЁё"_cp866.bytes), "\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1");
    // The expected text is split around the c because a hex escape takes in every hex digit after
    // it, so "\xA8c" would be one escape.
    EXPECT_EQ(std::string("Чиcло"_cp866.bytes), "\x97\xA8"
                                                "c"
                                                "\xAB\xAE");  // Latin c kept
    EXPECT_EQ(std::string("ASCII stays, %d\n"_cp866.bytes), "ASCII stays, %d\n");
    EXPECT_EQ(std::string(""_cp866.bytes), "");
}
