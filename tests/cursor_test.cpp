// The current slot, the parked slot and the cursor over parsed tables. The heap is a
// recording one, so that a test sees which blocks table_close gave back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "console/console.h"
#include "table/alloc.h"
#include "table/cursor.h"
#include "tests/fakes/failing_heap.h"
#include "tests/fakes/recording_out.h"
#include "tests/support/run_program.h"

// A table block parsed from bytes, as the loader leaves it.
static Table* parsed(const std::string& bytes)
{
    Table* table = static_cast<Table*>(plat_heap_alloc(bytes.size() + TABLE_BLOCK_EXTRA));
    std::memcpy(table_text(table) + 2, bytes.data(), bytes.size());
    table_parse(table, static_cast<uint16_t>(bytes.size()));
    return table;
}

static bool was_freed(Table* table)
{
    return std::find(fake_heap.freed.begin(), fake_heap.freed.end(), table) != fake_heap.freed.end();
}

class Cursor : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        fake_heap_reset();
        table_current = nullptr;
        table_cursor = nullptr;
        parked_table = nullptr;
        parked_cursor = nullptr;
    }
    void TearDown() override { fatal_exit = msg_exit_fatal; }
};

TEST_F(Cursor, NullSelectsTheEmptyTable)
{
    EXPECT_EQ(table_select(nullptr), nullptr);
    EXPECT_EQ(table_current, &empty_table);
    EXPECT_EQ(empty_table.rows, 0);
    EXPECT_EQ(empty_table.widest, 0);
    EXPECT_STREQ(table_next_field(), "");
    EXPECT_EQ(table_next_row(), 0);
    EXPECT_EQ(table_next_row(), 0);
    EXPECT_STREQ(table_next_field(), "");
    table_close();
    EXPECT_TRUE(fake_heap.freed.empty());
    EXPECT_EQ(table_current, nullptr);
    EXPECT_EQ(table_cursor, nullptr);
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(fatal_calls, 0);
}

TEST_F(Cursor, WithoutACurrentTableTheCursorReadsAsTheEmptyTable)
{
    EXPECT_EQ(table_next_row(), 0);
    EXPECT_STREQ(table_next_field(), "");
    EXPECT_STREQ(table_next_field(), "");
    EXPECT_EQ(table_cursor, nullptr);
    EXPECT_EQ(table_current, nullptr);
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Cursor, PairingErrorsAreMismatches)
{
    Table* a = parsed("a\r\n");
    Table* b = parsed("b\r\n");
    table_select(a);
    table_select(b);  // a is current: the handler returns, so b replaces it
    EXPECT_EQ(recorded_out, "Open/close mismatch\n");
    EXPECT_EQ(table_current, b);
    table_close();
    table_close();
    EXPECT_EQ(recorded_out, "Open/close mismatch\nOpen/close mismatch\n");
    EXPECT_EQ(fatal_calls, 2);
    EXPECT_EQ(table_current, nullptr);
    mem_free(a);
    mem_free(b);
}

TEST_F(Cursor, OpeningWhileATableIsCurrentIsAMismatch)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/t.csv", "x,y\r\n");
    table_select(nullptr);
    EXPECT_EQ(table_open((dir + "/t.csv").c_str()), 0);
    EXPECT_EQ(recorded_out, "Open/close mismatch\n");
    table_close();
}

TEST_F(Cursor, OpenedTablesAreOwnedAndFreedSelectedOnesAreNot)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/t.csv", "x,y\r\n");
    ASSERT_EQ(table_open((dir + "/t.csv").c_str()), 0);
    Table* opened = table_current;
    EXPECT_EQ(opened->owned, 1);
    EXPECT_EQ(table_next_row(), 1);
    EXPECT_STREQ(table_next_field(), "x");
    table_close();
    EXPECT_TRUE(was_freed(opened));

    fake_heap.freed.clear();
    Table* loaded = table_load((dir + "/t.csv").c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(table_select(loaded), loaded);
    table_close();
    EXPECT_FALSE(was_freed(loaded));
    EXPECT_EQ(loaded->rows, 1);  // still the caller's to read and free
    mem_free(loaded);
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Cursor, AFailedOpenLeavesTheEmptyTableCurrent)
{
    keep_going = 1;
    std::string name = make_temp_dir() + "/missing.csv";
    EXPECT_EQ(table_open(name.c_str()), -1);
    EXPECT_EQ(recorded_out, "Can't open " + name + ": No such file or directory\n");
    EXPECT_EQ(table_current, &empty_table);
    EXPECT_EQ(table_current->rows, 0);
    EXPECT_EQ(table_current->widest, 0);
    EXPECT_EQ(empty_table.owned, 0);
    EXPECT_EQ(table_next_row(), 0);
    EXPECT_STREQ(table_next_field(), "");
    recorded_out.clear();
    table_close();
    EXPECT_EQ(recorded_out, "");
    EXPECT_TRUE(fake_heap.freed.empty());
}

TEST_F(Cursor, FieldsOfARowThenEmptyTextsAtItsEnd)
{
    Table* table = parsed("a,\"x,y\"\r\nb");
    table_select(table);
    EXPECT_STREQ(table_next_field(), "");  // before the first row: the start mark
    ASSERT_EQ(table_next_row(), 1);
    EXPECT_STREQ(table_next_field(), "a");
    EXPECT_STREQ(table_next_field(), "x,y");
    const char* row_end = table_cursor;  // a quoted last field: the row end follows
    EXPECT_STREQ(table_next_field(), "");
    EXPECT_STREQ(table_next_field(), "");
    EXPECT_EQ(table_cursor, row_end);
    ASSERT_EQ(table_next_row(), 1);
    EXPECT_STREQ(table_next_field(), "b");
    EXPECT_STREQ(table_next_field(), "");
    const char* last = table_cursor;
    EXPECT_EQ(table_next_row(), 0);
    EXPECT_EQ(table_next_row(), 0);
    EXPECT_EQ(table_cursor, last);  // stays on the last row end
    EXPECT_STREQ(table_next_field(), "");
    table_close();
    mem_free(table);
}

TEST_F(Cursor, RowsAreReachedByCountingCalls)
{
    Table* table = parsed("r1a,r1b\r\nr2a\r\nr3a,r3b,r3c\r\nr4a\r\n");
    struct Case {
        int rows_moved;  // table_next_row calls after selection
        int fields_read_on_the_way;  // fields read in each row passed
        const char* first_field;
    };
    const Case cases[] = {{1, 0, "r1a"}, {3, 0, "r3a"}, {3, 5, "r3a"}, {4, 1, "r4a"}, {2, 2, "r2a"}};
    for (const Case& c : cases) {
        table_select(table);
        for (int i = 0; i < c.rows_moved; i++) {
            ASSERT_EQ(table_next_row(), 1);
            if (i + 1 < c.rows_moved)
                for (int f = 0; f < c.fields_read_on_the_way; f++)
                    table_next_field();
        }
        EXPECT_STREQ(table_next_field(), c.first_field) << c.rows_moved << " " << c.fields_read_on_the_way;
        table_close();
    }
    table_select(table);
    for (int i = 0; i < 4; i++)
        table_next_row();
    EXPECT_EQ(table_next_row(), 0);
    table_close();
    mem_free(table);
}

TEST_F(Cursor, TwoTablesWalkedInTurnKeepTheirPlaces)
{
    Table* a = parsed("a1,a2\r\na3,a4\r\n");
    Table* b = parsed("b1\r\nb2\r\nb3\r\n");
    table_select(a);
    ASSERT_EQ(table_next_row(), 1);
    EXPECT_STREQ(table_next_field(), "a1");
    table_swap();  // the parked slot was empty: now nothing is current
    EXPECT_EQ(table_current, nullptr);
    EXPECT_EQ(table_cursor, nullptr);
    table_select(b);  // no mismatch
    ASSERT_EQ(table_next_row(), 1);
    ASSERT_EQ(table_next_row(), 1);
    table_swap();
    EXPECT_EQ(table_current, a);
    EXPECT_STREQ(table_next_field(), "a2");
    ASSERT_EQ(table_next_row(), 1);
    table_swap();
    EXPECT_EQ(table_current, b);
    EXPECT_STREQ(table_next_field(), "b2");
    table_close();
    table_swap();
    EXPECT_EQ(table_current, a);
    EXPECT_STREQ(table_next_field(), "a3");
    table_close();
    EXPECT_EQ(parked_table, nullptr);
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(fatal_calls, 0);
    mem_free(a);
    mem_free(b);
}

// -- carrying the cursor from row to row

// Tables whose rows the cursor walks in every way: none, one, empty rows, quoted fields
// at a row's end, a lone LF inside a row, no final line end, data after Ctrl-Z.
static const char* const walked_tables[] = {
    "",
    "\x1a",
    "\r\n",
    "a",
    "a,b\r\n",
    "\r\n\r\n\r\n",
    "a,b\r\nc",
    "\"x,y\",z\r\n\"q\"\r\nw,\"v\"\r\n",
    "a\nb\r\n\r\nc\n",
    "\"ab\r\ncd\",e\r\n",
    "\"\"\r\n,\r\n",
    "x\r\n\x1ay\r\n",
};

// One row on from the place where row i - 1 was reached is where i rows from the start
// land, past the last row too.
TEST_F(Cursor, OneRowOnFromTheSavedPlaceIsTheWalkFromTheStart)
{
    for (const char* bytes : walked_tables) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        Table* table = parsed(bytes);
        table_select_at(table, nullptr);
        EXPECT_EQ(table_cursor, table_text(table));  // a null place is the start mark
        table_close();
        char* place = nullptr;
        for (int i = 1; i <= table->rows + 3; i++) {
            table_select(table);
            int16_t walked = 0;
            for (int k = 0; k < i; k++)
                walked = table_next_row();
            const char* landed = table_cursor;
            table_close();
            table_select_at(table, place);
            EXPECT_EQ(table_next_row(), walked) << "row " << i;
            place = table_place();
            EXPECT_EQ(place, landed) << "row " << i;
            table_next_field();  // a field read after the place was taken changes nothing
            table_close();
        }
        mem_free(table);
    }
    EXPECT_EQ(recorded_out, "");
}

// -- reading a file again

// A scratch directory, removed with its files when the test is done.
struct ReopenDir {
    std::string dir = make_temp_dir();
    std::string name = dir + "/t.csv";
    ReopenDir() = default;
    ReopenDir(const ReopenDir&) = delete;
    ReopenDir& operator=(const ReopenDir&) = delete;
    ~ReopenDir() { std::filesystem::remove_all(dir); }
};

class Reopen : public Cursor {
  protected:
    void TearDown() override
    {
        table_reopen_end();
        Cursor::TearDown();
    }
    ReopenDir files;
};

TEST_F(Reopen, TheSameBytesSelectTheKeptParseAtThePlaceOtherBytesParseAgain)
{
    write_file(files.name, "a,b\r\nc,d\r\ne\r\n");
    ASSERT_EQ(table_reopen(files.name.c_str(), nullptr), 0);
    Table* kept = table_current;
    EXPECT_EQ(table_cursor, table_text(kept));
    EXPECT_EQ(kept->owned, 0);
    ASSERT_EQ(table_next_row(), 1);
    char* place = table_place();
    EXPECT_STREQ(table_next_field(), "a");
    table_close();
    EXPECT_TRUE(fake_heap.freed.empty());  // the parse stays with table_reopen

    // Read again, into a block of its own, which gives way to the kept parse.
    ASSERT_EQ(table_reopen(files.name.c_str(), place), 1);
    EXPECT_EQ(table_current, kept);
    EXPECT_EQ(table_cursor, place);
    EXPECT_EQ(fake_heap.requests, 2);
    ASSERT_EQ(fake_heap.freed.size(), 1u);
    EXPECT_NE(fake_heap.freed[0], kept);
    ASSERT_EQ(table_next_row(), 1);
    place = table_place();
    EXPECT_STREQ(table_next_field(), "c");
    table_close();

    // Bytes of the same length that differ in one place: a new parse, from the start.
    write_file(files.name, "a,b\r\nc,x\r\ne\r\n");
    ASSERT_EQ(table_reopen(files.name.c_str(), place), 0);
    EXPECT_NE(table_current, kept);
    EXPECT_TRUE(was_freed(kept));
    EXPECT_EQ(table_cursor, table_text(table_current));
    table_next_row();
    table_next_row();
    table_next_field();
    EXPECT_STREQ(table_next_field(), "x");
    table_close();

    fake_heap.freed.clear();
    table_reopen_end();
    EXPECT_EQ(fake_heap.freed.size(), 1u);  // the last parse
    EXPECT_EQ(table_reopen(files.name.c_str(), nullptr), 0);  // nothing kept any more
    table_close();
    EXPECT_EQ(recorded_out, "");
}

// A load that fails drops what was kept: the next load parses again, even when it finds
// the bytes of before.
TEST_F(Reopen, AFailedLoadForgetsTheKeptParse)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& name)> fail;
        const char* reason;
    };
    const Case cases[] = {
        {"a missing file", [](const std::string& name) { std::remove(name.c_str()); },
         ": No such file or directory\n"},
        {"no heap block", [](const std::string&) { fake_heap.refusals = 1; }, ": Out of memory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console_restart();
        keep_going = 1;
        const std::string bytes = "a\r\nb\r\n";
        write_file(files.name, bytes);
        ASSERT_EQ(table_reopen(files.name.c_str(), nullptr), 0);
        Table* kept = table_current;
        table_next_row();
        char* place = table_place();
        table_close();
        fake_heap.freed.clear();
        c.fail(files.name);
        EXPECT_EQ(table_reopen(files.name.c_str(), place), -1);
        EXPECT_EQ(recorded_out, "Can't open " + files.name + c.reason);
        EXPECT_EQ(table_current, &empty_table);
        EXPECT_TRUE(was_freed(kept));
        table_close();

        console_restart();  // the recorded error would refuse every further open
        write_file(files.name, bytes);
        EXPECT_EQ(table_reopen(files.name.c_str(), place), 0);
        EXPECT_EQ(table_cursor, table_text(table_current));
        table_close();
        table_reopen_end();
    }
}

// A parse made with a tail column serves only a load with the same tail column.
TEST_F(Reopen, TheTailColumnIsPartOfWhatMustBeTheSame)
{
    write_file(files.name, "a,b,c\r\n");
    struct Step {
        uint16_t tail;
        int16_t reopened;
        const char* first;
    };
    const Step steps[] = {{0, 0, "a"}, {1, 0, "a,b,c"}, {1, 1, "a,b,c"}, {0, 0, "a"}, {0, 1, "a"}};
    for (const Step& s : steps) {
        tail_column = s.tail;
        EXPECT_EQ(table_reopen(files.name.c_str(), nullptr), s.reopened) << s.tail;
        EXPECT_EQ(tail_column, 0);
        table_next_row();
        EXPECT_STREQ(table_next_field(), s.first) << s.tail;
        table_close();
    }
    EXPECT_EQ(recorded_out, "");
}
