// The parser looks at 64 bytes at a time, finds quoted sections from the block's masks
// and carries what a block leaves open into the next one; it has a scalar, an SSE2
// and an AVX2 version of that step. Faults of that kind show at the block edges and
// the AVX2 halves: a row end split over two blocks, a section that spans blocks or
// ends on a block's first byte, a quote or a swallowed separator on bit 63 or 31. So
// each case here places a pattern at every offset around the edges and compares the
// parsed text, on every path, with a plain byte-by-byte reading of the rules.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "table/loader.h"
#include "table/parse/parse.h"
#include "tests/support/table_rules.h"

using namespace std::string_literals;

class ParseBlocks : public ::testing::TestWithParam<ParsePath> {
  protected:
    void SetUp() override
    {
        if (!parse_path_runs(GetParam()))
            GTEST_SKIP() << "this build or processor cannot take the path";
        parse_path = GetParam();
    }
    void TearDown() override { parse_path = PARSE_PATH_UNSET; }
};

static std::string path_name(const testing::TestParamInfo<ParsePath>& info)
{
    const char* const names[] = {"unset", "scalar", "sse2", "avx2"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Paths, ParseBlocks,
                         testing::Values(PARSE_PATH_SCALAR, PARSE_PATH_SSE2, PARSE_PATH_AVX2), path_name);

static std::string repeated(const std::string& row)
{
    std::string s;
    while (s.size() < 300)
        s += row;
    return s;
}

// Backgrounds in which the patterns are placed: long fields, short fields, quoted
// fields, rows of 7 bytes, so that row ends fall on many block offsets, sections that
// leave their block, and quotes that do not pair up.
static const std::vector<std::string> backgrounds = {
    std::string(300, 'v'),
    [] {
        std::string s;
        while (s.size() < 300)
            s += "1,22,3,44\r\n";
        return s;
    }(),
    [] {
        std::string s;
        while (s.size() < 300)
            s += "\"a,b\",\"c d\"\r\n";
        return s;
    }(),
    [] {
        std::string s;
        while (s.size() < 300)
            s += "x1,y22\r\n";
        return s;
    }(),
    repeated("\"" + std::string(90, 'q') + "\",1\r\n"),
    repeated("\"a\"\"b\",\"c\r\n"),
};

static const std::vector<std::string> patterns = {
    "\r\n",
    "\0\n"s,
    ",",
    "\n",
    "\r",
    "\0"s,
    "\"",
    "\"ab\",",
    "\"ab\"\r\n",
    "\"\"",  // an empty quoted field
    "\"a\"\"b\"",  // a doubled quote closes and swallows
    "\"x,y\r\n",  // a section ended by the line end
    "\"" + std::string(40, 'q') + "\",z",  // a section beyond 16 bytes
    "\"" + std::string(100, 'q') + "\"\r\n",  // a section that leaves its block
    "\"" + std::string(150, 'q') + "\",",  // one that spans two block edges
    "\"ab\n",  // sections ended by an LF and by a NUL
    "\"ab\0c"s,
    "\"ab\"\"",  // a quote swallowed after the closing one
    "\"ab\"\"\"cd\"",  // and one that opens a section after it
    "\"ab\",\n",  // a swallowed comma before an LF ends the row
    "\"\"\"\"\"\"",
    "\x1a",
    "\"ab\x1a",
    ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",  // a row wider than all others
};

TEST_P(ParseBlocks, EveryPatternAtEveryOffsetAroundTheBlockEdges)
{
    for (const std::string& background : backgrounds) {
        for (const std::string& pattern : patterns) {
            for (size_t at = 0; at + pattern.size() <= background.size() && at < 200; at++) {
                std::string input = background;
                input.replace(at, pattern.size(), pattern);
                for (size_t size : {input.size(), size_t{64}, size_t{127}, size_t{128}, size_t{129}}) {
                    std::string cut = input.substr(0, size);
                    SCOPED_TRACE(testing::PrintToString(cut));
                    ASSERT_EQ(parse_by_parser(cut, 0), parse_by_rules(cut, 0));
                }
            }
        }
    }
}

// A tail column keeps its commas, which the blocks do not know: a table with one is
// read byte by byte on every path, so this runs once, and no block path is chosen.
TEST(ParseTail, TailColumnOnEveryOffset)
{
    parse_path = PARSE_PATH_UNSET;
    for (const std::string& background : backgrounds) {
        for (size_t at = 0; at < 150; at++) {
            std::string input = background;
            input.replace(at, 5, "\"a,b\"");
            for (uint16_t tail : {1, 2, 3}) {
                SCOPED_TRACE(testing::PrintToString(input) + " tail " + std::to_string(tail));
                ASSERT_EQ(parse_by_parser(input, tail), parse_by_rules(input, tail));
            }
        }
    }
    EXPECT_EQ(parse_path, PARSE_PATH_UNSET) << "a table with a tail column took a block path";
}

// Random tables of the bytes that matter, from a few bytes to the largest size.
TEST_P(ParseBlocks, RandomTables)
{
    std::mt19937 random(9);
    const std::string alphabet = "ab,\r\n\"\0"s;
    for (int round = 0; round < 400; round++) {
        size_t size = round < 390 ? random() % 700 : TABLE_LARGEST_FILE;
        unsigned density = 1 + random() % 30;  // one byte in density from the alphabet
        std::string input(size, 'x');
        for (char& c : input)
            if (random() % density == 0)
                c = alphabet[random() % alphabet.size()];
        uint16_t tail = random() % 6 == 0 ? static_cast<uint16_t>(1 + random() % 3) : 0;
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(parse_by_parser(input, tail), parse_by_rules(input, tail));
    }
}

// Random tables as they come from other programs, quoted fields short and long, with
// a few bytes here and there put in their way.
TEST_P(ParseBlocks, RandomQuotedTables)
{
    std::mt19937 random(17);
    const std::string intruders = "\",\r\n\0\x1a"s;
    for (int round = 0; round < 200; round++) {
        size_t size = round < 190 ? random() % 2000 : TABLE_LARGEST_FILE;
        std::string input;
        while (input.size() < size) {
            switch (random() % 5) {
            case 0:
                input += '"';
                input.append(random() % 150, 'q');
                input += '"';
                break;
            case 1:
                input += "\"a,b\"";
                break;
            case 2:
                input += "word";
                break;
            case 3:
                input += "\r\n";
                continue;
            default:
                break;  // an empty field
            }
            input += ',';
        }
        input.resize(size);
        unsigned faults = static_cast<unsigned>(random() % 4);
        for (unsigned i = 0; i < faults && size > 0; i++)
            input[random() % size] = intruders[random() % (intruders.size() - (i == 0 ? 0 : 1))];
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(parse_by_parser(input, 0), parse_by_rules(input, 0));
    }
}

// Whether the processor's own list of features, where the system shows it, holds
// the flag.
static std::optional<bool> cpuinfo_lists(const std::string& flag)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0)
            return (line + " ").find(" " + flag + " ") != std::string::npos;
    return std::nullopt;
}

// The paths a build can take depend on its target, not on the machine it runs on: a
// 32-bit x86 or an ARM build under an x86-64 kernel (or qemu) sees the host's avx2 in
// /proc/cpuinfo and still has no AVX2 path. AVX2 is built for x86-64 only, SSE2
// wherever the target has it.
TEST(ParsePath, TheTargetsPathsRunWhereTheProcessorHasThem)
{
    EXPECT_TRUE(parse_path_runs(PARSE_PATH_SCALAR));
#if defined(__SSE2__)
    EXPECT_TRUE(parse_path_runs(PARSE_PATH_SSE2));
#else
    EXPECT_FALSE(parse_path_runs(PARSE_PATH_SSE2));
#endif
    std::optional<bool> avx2_listed = cpuinfo_lists("avx2");
#if defined(__x86_64__)
    if (avx2_listed.has_value()) {
        EXPECT_EQ(parse_path_runs(PARSE_PATH_AVX2), *avx2_listed);
    }
#else
    EXPECT_FALSE(parse_path_runs(PARSE_PATH_AVX2)) << "avx2 listed: " << avx2_listed.value_or(false);
#endif
    EXPECT_FALSE(parse_path_runs(PARSE_PATH_UNSET));
}

// The first parse takes the fastest path that the build and the processor run.
TEST(ParsePath, ChosenOnTheFirstParse)
{
    parse_path = PARSE_PATH_UNSET;
    ASSERT_EQ(parse_by_parser("a,b\r\n", 0), parse_by_rules("a,b\r\n", 0));
    ParsePath best = parse_path_runs(PARSE_PATH_AVX2)   ? PARSE_PATH_AVX2
                     : parse_path_runs(PARSE_PATH_SSE2) ? PARSE_PATH_SSE2
                                                        : PARSE_PATH_SCALAR;
    EXPECT_EQ(parse_path, best);
    parse_path = PARSE_PATH_UNSET;
}
