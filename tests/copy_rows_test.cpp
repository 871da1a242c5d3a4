// out_copy_rows against the plain loop it stands for, table_next_row, out_field of each
// of the first fields and out_end_row, as the oracle: on edge tables and random ones,
// for several field counts, into a file (every piece as written) and into memory
// targets small enough to overflow, from the start mark and from a row part way, with
// the writer armed or running. Both must leave the same bytes, pieces, messages and
// cursor.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "table/copy.h"
#include "table/writer.h"
#include "tests/fakes/recording_file.h"
#include "tests/support/random_table.h"
#include "tests/support/table_state.h"

namespace {
// Where the writer stands when the rows go in.
enum Start { FROM_OPEN, AFTER_A_FIELD, AFTER_TWO_ROWS };

// What a run leaves behind.
struct Outcome {
    std::vector<std::string> pieces;  // a file target's writes
    std::string memory;  // a memory target's whole buffer
    std::string messages;
    ptrdiff_t cursor;  // from the text's start
    int fatal_calls;
};
}  // namespace

static void plain_rows(uint16_t fields)
{
    while (table_next_row()) {
        for (uint16_t k = 0; k < fields; k++)
            out_field(table_next_field());
        out_end_row();
    }
}

// The rows of table written one way, into a file or, for a memory size above 0, into a
// buffer of that size that starts full of 'z'. With walked, the cursor first goes that
// many rows on and one field into the next one.
static Outcome run(Table* table, bool copied, uint16_t fields, size_t memory, Start start, int walked)
{
    table_state_restart();
    recorded_file_reset();
    keep_going = 1;  // a memory target that overflows goes on in the scratch buffer
    out_pos = out_base = out_limit = nullptr;
    std::string buffer(memory, 'z');
    if (memory > 0)
        out_begin(buffer.data(), static_cast<uint16_t>(memory));
    else
        out_open("out.tab");
    table_select(table);
    for (int k = 0; k < walked; k++)
        table_next_row();
    if (walked > 0)
        table_next_field();
    if (start != FROM_OPEN)
        out_field("lead");
    if (start == AFTER_TWO_ROWS) {
        out_end_row();
        out_field("");
        out_end_row();
    }
    if (copied)
        out_copy_rows(fields);
    else
        plain_rows(fields);
    Outcome o = {{}, {}, {}, table_cursor - table_text(table), 0};
    out_close();
    table_close();
    o.pieces = recorded_file.pieces;
    o.memory = buffer;
    o.messages = recorded_out;
    o.fatal_calls = fatal_calls;
    keep_going = 0;
    error_state = 0;
    return o;
}

static void expect_same(const std::string& bytes, uint16_t fields, size_t memory, Start start, int walked)
{
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 200)) + " (" + std::to_string(bytes.size()) +
                 " bytes), " + std::to_string(fields) + " fields, memory " + std::to_string(memory) +
                 ", start " + std::to_string(start) + ", walked " + std::to_string(walked));
    Table* table = parsed(bytes);
    std::string text(table_text(table), bytes.size() + 5);
    Outcome plain = run(table, false, fields, memory, start, walked);
    Outcome copied = run(table, true, fields, memory, start, walked);
    EXPECT_TRUE(copied.pieces == plain.pieces) << "the pieces differ";
    EXPECT_EQ(copied.pieces.size(), plain.pieces.size());
    EXPECT_TRUE(copied.memory == plain.memory) << "the memory target differs";
    EXPECT_EQ(copied.messages, plain.messages);
    EXPECT_EQ(copied.cursor, plain.cursor);
    EXPECT_EQ(copied.fatal_calls, plain.fatal_calls);
    EXPECT_TRUE(std::string(table_text(table), bytes.size() + 5) == text) << "the table changed";
    plat_heap_free(table);
}

class CopyRows : public ::testing::Test {
  protected:
    void TearDown() override
    {
        fatal_exit = msg_exit_fatal;
        keep_going = 0;
        error_state = 0;
    }
};

static std::string repeated(const std::string& row, size_t times)
{
    std::string text;
    for (size_t k = 0; k < times; k++)
        text += row;
    return text;
}

// Tables that take each path: none and one row, runs of empty rows of every length
// around the eight taken at once, ended or not by a last row without line end, empty
// rows between others, quoted fields (an empty one too), rows with fewer and more
// fields than copied, a lone LF, fields of every length the short copies tell apart,
// and fields long enough to cross the buffer's end.
static std::vector<std::string> edge_tables()
{
    std::vector<std::string> tables = {"",
                                       "\x1a",
                                       "\r\n",
                                       "a",
                                       "a,b\r\n",
                                       "a,b,c,d\r\ne\r\n,\r\n",
                                       "\"x,y\",z\r\n\"q\"\r\nw,\"v\"\r\n",
                                       "\"\"\r\n\"\",\"\"\r\n",
                                       "a\nb\r\n\r\nc\n",
                                       "\"ab\r\ncd\",e\r\n",
                                       "x\r\n\x1ay\r\n",
                                       "\r\n\r\nlast"};
    for (size_t run : {1, 2, 7, 8, 9, 15, 16, 17, 100, 2047, 2048, 5000}) {
        tables.push_back(repeated("\r\n", run));
        tables.push_back(repeated("\r\n", run) + "x");
        tables.push_back("a,b\r\n" + repeated("\r\n", run) + "c\r\n" + repeated("\r\n", run));
    }
    std::string lengths;
    for (size_t n = 0; n <= 70; n++)
        lengths += std::string(n, 'f') + "," + std::string(70 - n, 's') + ",t\r\n";
    tables.push_back(lengths);
    tables.push_back(repeated(std::string(500, 'a') + "," + std::string(700, 'b') + "\r\n", 20));
    tables.push_back(std::string(5000, 'v'));
    tables.push_back(repeated("1,22,3,44,5,66,7,88\r\n", 400));
    // A quoted first field that ends around the 32 bytes the short copies take, and
    // rows that end around the 64 bytes looked at once.
    for (size_t n = 24; n <= 34; n++) {
        std::string row = "\"";  // appended, not added up: g++ 12 -O3 warns of a false overlap
        row.append(n, 'q');
        row += "\",s\r\n";
        tables.push_back(repeated(row, 10));
    }
    for (size_t n = 58; n <= 66; n++)
        tables.push_back(repeated(std::string(n, 'r') + ",s\r\n", 4) + repeated("a,b\r\n", 20));
    return tables;
}

TEST_F(CopyRows, EdgeTablesAsThePlainLoopWritesThem)
{
    for (const std::string& bytes : edge_tables())
        for (uint16_t fields : {0, 1, 2, 3, 7, 8})
            expect_same(bytes, fields, 0, FROM_OPEN, 0);
}

// Memory targets that the output overflows: "Too great size of the data" at the same
// byte, the scratch buffer after it, and each byte the writer leaves alone untouched.
TEST_F(CopyRows, MemoryTargetsOverflowAtTheSameByte)
{
    for (const std::string& bytes : edge_tables())
        for (size_t memory : {1, 3, 8, 9, 33, 100, 4096})
            expect_same(bytes, 2, memory, FROM_OPEN, 0);
}

// The writer armed or running, the cursor at the start or part way into the table,
// where how many rows are left is not known.
TEST_F(CopyRows, FromWhereverTheWriterAndTheCursorStand)
{
    for (const std::string& bytes : edge_tables())
        for (Start start : {FROM_OPEN, AFTER_A_FIELD, AFTER_TWO_ROWS})
            for (int walked : {0, 1, 3})
                expect_same(bytes, 2, 0, start, walked);
}

TEST_F(CopyRows, RandomTablesAsThePlainLoopWritesThem)
{
    std::mt19937 rng(2048);
    for (int k = 0; k < 150; k++) {
        std::string bytes = random_table(rng, static_cast<int>(rng() % 400), 4);
        uint16_t fields = static_cast<uint16_t>(rng() % 4);
        size_t memory = rng() % 3 == 0 ? 1 + rng() % 3000 : 0;
        expect_same(bytes, fields, memory, static_cast<Start>(rng() % 3), static_cast<int>(rng() % 3));
    }
}

// Without a current table the plain loop finds no row and writes nothing.
TEST_F(CopyRows, WithoutACurrentTableNothingIsWritten)
{
    table_state_restart();
    recorded_file_reset();
    out_pos = out_base = out_limit = nullptr;
    out_open("out.tab");
    out_copy_rows(2);
    EXPECT_EQ(table_cursor, nullptr);
    out_close();
    EXPECT_TRUE(recorded_file.pieces.empty());
    EXPECT_EQ(recorded_out, "");
}
