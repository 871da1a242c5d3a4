// The current slot, the parked slot and the cursor over parsed tables. The heap is a
// recording one, so that a test sees which blocks table_close gave back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "console/console.h"
#include "table/alloc.h"
#include "table/cursor.h"
#include "tests/support/run_program.h"
#include "tests/support/table_state.h"

// Each test starts from restarted table state. fatal_exit is a global pointer, so it is set back
// to msg_exit_fatal afterwards and a replacement handler does not reach later tests.
class Cursor : public ::testing::Test {
  protected:
    void SetUp() override { table_state_restart(); }
    void TearDown() override { fatal_exit = msg_exit_fatal; }
};

// Selecting null returns null, yet makes empty_table current. It reads like a table with no rows,
// and closing it gives nothing to the heap while clearing both the current table and the cursor.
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

// Reading with nothing selected is no mismatch: the answers are those of the empty table, nothing
// is printed, and the reads do not make empty_table current as a side effect.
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
    // The first close ended the selection of b, so this one finds nothing current and gives the
    // second report.
    table_close();
    EXPECT_EQ(recorded_out, "Open/close mismatch\nOpen/close mismatch\n");
    EXPECT_EQ(fatal_calls, 2);
    EXPECT_EQ(table_current, nullptr);
    // Neither the replaced selection nor the close freed these tables; they still belong to the
    // test.
    mem_free(a);
    mem_free(b);
}

TEST_F(Cursor, OpeningWhileATableIsCurrentIsAMismatch)
{
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    write_file(dir + "/t.csv", "x,y\r\n");
    table_select(nullptr);
    // The selected empty table counts as current too, so opening over it is reported. As the
    // handler returns, the open then goes on and succeeds with 0.
    EXPECT_EQ(table_open((dir + "/t.csv").c_str()), 0);
    EXPECT_EQ(recorded_out, "Open/close mismatch\n");
    table_close();
}

// The owned mark separates the two ways to make a table current: table_open sets it and
// table_close frees that block, while a table from table_load that was passed to table_select
// stays with the caller.
TEST_F(Cursor, OpenedTablesAreOwnedAndFreedSelectedOnesAreNot)
{
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    write_file(dir + "/t.csv", "x,y\r\n");
    ASSERT_EQ(table_open((dir + "/t.csv").c_str()), 0);
    Table* opened = table_current;
    EXPECT_EQ(opened->owned, 1);
    EXPECT_EQ(table_next_row(), 1);
    EXPECT_STREQ(table_next_field(), "x");
    table_close();
    EXPECT_TRUE(was_freed(opened));

    // The heap may hand out the address of a freed block again, so old records are dropped before
    // was_freed is asked about the new table.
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

// With keep_going set, a missing file gives one message and -1. The caller may still read and
// close as usual, since empty_table is current; its owned mark stays 0, and the close frees
// nothing.
TEST_F(Cursor, AFailedOpenLeavesTheEmptyTableCurrent)
{
    keep_going = 1;
    ScratchDir scratch;
    std::string name = scratch.path + "/missing.csv";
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

// The comma inside quotes does not split the field, and the last row counts although no line end
// follows it.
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
    // Reading past the last field gives empty texts without moving the cursor, so surplus reads
    // cannot run into the next row.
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

// One table is selected anew for each case, and each selection starts before the first row again.
// The case {3, 5, "r3a"} reads five fields in rows of two and one, and must still land on row 3.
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
            // Fields are read in the rows passed on the way, not in the row reached, whose first
            // field is checked afterwards.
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

// table_swap exchanges the current table and its cursor with the parked pair, so each table
// resumes in mid-row where it was left.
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
    // Parks b at the start of its second row and brings back a, whose cursor still stands after
    // a1.
    table_swap();
    EXPECT_EQ(table_current, a);
    EXPECT_STREQ(table_next_field(), "a2");
    ASSERT_EQ(table_next_row(), 1);
    table_swap();
    EXPECT_EQ(table_current, b);
    EXPECT_STREQ(table_next_field(), "b2");
    table_close();
    // The close left the current slot empty, so this swap brings a back and leaves the parked slot
    // empty, as checked at the end.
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
