// The shared standard output (platform/out.cpp) over a system side that writes LF as
// CR LF and our texts in UTF-8, as Windows does on a console set to 65001, where
// nothing waits: which bytes each send gets, how a failure is kept, and how a piece of
// an output file passes. One process readies its standard output once, so the steps
// run in order in one case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp866.h"
#include "platform/out.h"
#include "tests/fakes/shaping_out_system.h"

static std::vector<std::string> sent_by(const char* bytes, StdoutKind kind)
{
    shaping_out.pieces.clear();
    plat_stdout_write(bytes, std::string(bytes).size(), kind);
    return shaping_out.pieces;
}

TEST(OutShaping, LineEndsCharactersFailuresAndFilePieces)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(sent_by("", TEXT_OWN), Pieces{});  // readies standard output, sends nothing
    EXPECT_EQ(shaping_out.prepared, 1);

    // Each line's bytes go out as they come, then its CR LF; a line of ours in UTF-8
    // goes out in whole characters.
    EXPECT_EQ(sent_by("a\nbc\n\nd", TEXT_USER), (Pieces{"a", "\r\n", "bc", "\r\n", "\r\n", "d"}));
    EXPECT_EQ(sent_by("Секундомер: \n"_cp866.bytes, TEXT_OWN), (Pieces{"Секундомер: ", "\r\n"}));
    EXPECT_EQ(sent_by("\xD0\x9F\n", TEXT_USER), (Pieces{"\xD0\x9F", "\r\n"}));  // the user's pass as given
    EXPECT_EQ(plat_stdout_flush(), 0);

    // A piece of an output file passes as it is; where there is no more room, as far
    // as it went.
    int error = 0;
    shaping_out.pieces.clear();
    EXPECT_EQ(plat_stdout_pass("r1\r\n", 4, &error), 4);
    shaping_out.failure = SHAPING_NO_ROOM;
    shaping_out.taken = 2;
    EXPECT_EQ(plat_stdout_pass("r2\r\n", 4, &error), 2);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(shaping_out.pieces, (Pieces{"r1\r\n", "r2"}));
    // Any other failure is the file's: -1 with its number, and the messages' record
    // keeps only their own.
    shaping_out.failure = 5;
    EXPECT_EQ(plat_stdout_pass("r3\r\n", 4, &error), -1);
    EXPECT_EQ(error, 5);
    EXPECT_EQ(plat_stdout_flush(), 0);

    // A message that fails is lost, and the first failure is kept.
    shaping_out.failure = 32;
    shaping_out.taken = 0;
    sent_by("lost\n", TEXT_OWN);
    shaping_out.failure = 5;
    sent_by("lost too\n", TEXT_OWN);
    shaping_out.failure = 0;
    EXPECT_EQ(sent_by("kept\n", TEXT_OWN), (Pieces{"kept", "\r\n"}));
    EXPECT_EQ(plat_stdout_flush(), 32);

    // Standard error gets its line in one send, each LF as CR LF, cut where it would
    // not fit.
    plat_stderr_write("one\ntwo\n", 8);
    std::string long_line(600, 'x');
    plat_stderr_write(long_line.data(), long_line.size());
    ASSERT_EQ(shaping_out.errors.size(), 2u);
    EXPECT_EQ(shaping_out.errors[0], "one\r\ntwo\r\n");
    EXPECT_EQ(shaping_out.errors[1], std::string(511, 'x'));
}
