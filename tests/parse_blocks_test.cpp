// The parser looks at 64 bytes at a time and handles a block without quotes in one
// step; a quoted section inside a block is moved by what the block's masks say. Faults
// of that kind show at the block edges: a row end split over two blocks, a quoted
// section that leaves its block, a separator in the first or last byte. So each case
// here places a pattern at every offset around the edges and compares the parsed text
// with a plain byte-by-byte reading of the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "table/loader.h"

using namespace std::string_literals;

struct Parsed {
    std::string text;  // from the start mark up to and including the end mark
    uint16_t rows;
    uint16_t widest;
    bool operator==(const Parsed&) const = default;
};

// The rules one byte at a time, in a copy of the block.
static Parsed reference(const std::string& input, uint16_t tail)
{
    std::string t = "\0\n"s + input + "\x1a\x55\x55"s;
    size_t p = 2;
    size_t e = 0;
    uint16_t col = 1, rows = 0, widest = 1;
    auto count_row = [&] {
        widest = std::max(widest, col);
        rows++;
        col = 1;
    };
    for (;;) {
        char b = t[p];
        if (b == '\x1a') {
            e = p;
            break;
        }
        if (b == '\r')
            b = t[p] = '\0';
        if (b == '\0') {
            if (t[p + 1] == '\n') {
                count_row();
                p += 2;
                continue;
            }
            b = ',';
        }
        if (b == '\n' || b == ',') {
            t[p] = col != tail ? '\0' : ',';
            col = static_cast<uint16_t>(col + (col != tail));
            p++;
            continue;
        }
        if (b != '"' || col == tail) {
            p++;
            continue;
        }
        size_t w = p;  // quoted mode
        char n = t[w + 1];
        for (; n != '\x1a' && n != '"' && n != '\r' && n != '\n' && n != '\0'; n = t[w + 1])
            t[w++] = n;
        if (n == '\x1a') {
            e = w;
            break;
        }
        t[w] = '\0';
        if (n == '"') {
            t[w + 1] = '\r';
            char separator = t[w + 2];
            t[w + 2] = '\0';
            if (separator == '\x1a') {
                e = w + 1;
                break;
            }
            p = w + 2;
        } else {
            col++;
            p = w + 1;
        }
    }
    if (t[e - 1] != '\n') {
        t[e] = '\0';
        t[e + 1] = '\n';
        count_row();
        e += 2;
    }
    t[e] = '\x1a';
    return {t.substr(0, e + 1), rows, widest};
}

static Parsed parsed(const std::string& input, uint16_t tail)
{
    Table* table = static_cast<Table*>(std::malloc(sizeof(Table) + 2 + input.size() + 3));
    char* text = table_text(table);
    std::memcpy(text + 2, input.data(), input.size());
    tail_column = tail;
    uint16_t widest = table_parse(table, static_cast<uint16_t>(input.size()));
    EXPECT_EQ(widest, table->widest);
    EXPECT_EQ(tail_column, 0);
    const char* end = static_cast<const char*>(std::memchr(text, '\x1a', input.size() + 5));
    Parsed result{end != nullptr ? std::string(static_cast<const char*>(text), end + 1) : "(no end mark)",
                  table->rows, table->widest};
    std::free(table);
    return result;
}

// Backgrounds in which the patterns are placed: long fields, short fields, quoted
// fields, and rows of 7 bytes, so that row ends fall on many block offsets.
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
    "\x1a",
    "\"ab\x1a",
    ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",  // a row wider than all others
};

TEST(ParseBlocks, EveryPatternAtEveryOffsetAroundTheBlockEdges)
{
    for (const std::string& background : backgrounds) {
        for (const std::string& pattern : patterns) {
            for (size_t at = 0; at + pattern.size() <= background.size() && at < 200; at++) {
                std::string input = background;
                input.replace(at, pattern.size(), pattern);
                for (size_t size : {input.size(), size_t{64}, size_t{127}, size_t{128}, size_t{129}}) {
                    std::string cut = input.substr(0, size);
                    SCOPED_TRACE(testing::PrintToString(cut));
                    ASSERT_EQ(parsed(cut, 0), reference(cut, 0));
                }
            }
        }
    }
}

TEST(ParseBlocks, TailColumnOnEveryOffset)
{
    for (const std::string& background : backgrounds) {
        for (size_t at = 0; at < 150; at++) {
            std::string input = background;
            input.replace(at, 5, "\"a,b\"");
            for (uint16_t tail : {1, 2, 3}) {
                SCOPED_TRACE(testing::PrintToString(input) + " tail " + std::to_string(tail));
                ASSERT_EQ(parsed(input, tail), reference(input, tail));
            }
        }
    }
}

// Random tables of the bytes that matter, from a few bytes to the largest size.
TEST(ParseBlocks, RandomTables)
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
        ASSERT_EQ(parsed(input, tail), reference(input, tail));
    }
}
