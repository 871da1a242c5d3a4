// File 2 carried from row to row. colmerge keeps file 2's cursor where the row before
// left it, and colmerge2 also keeps the parse of file 2 while the bytes it reads stay
// the same. A script must see exactly what the plain reading of the rules gives: for
// row i, file 2 as it is read for that row, then i calls of table_next_row from its
// start. That reading, built on the parser and the cursor, is the oracle here: for the
// cursor's saved place, for table_reopen, and for both tools end to end on random
// tables, on colmerge2 reading its own output and on a file 2 that changes between
// rows. The heap of this test is a recording one, so that it sees which blocks go back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "table/cursor.h"
#include "tests/support/random_table.h"
#include "tests/support/run_program.h"
#include "tests/support/table_state.h"

// A scratch directory (removed with all it holds when the test is done, whether it
// passed or failed) and the paths of the names in it.
struct Scratch {
    ScratchDir made;
    const std::string& dir = made.path;
    Scratch() { EXPECT_FALSE(dir.empty()) << "no scratch directory"; }
    std::string operator/(const std::string& name) const { return dir + "/" + name; }
};

class Carry : public ::testing::Test {
  protected:
    void SetUp() override { table_state_restart(); }
    void TearDown() override
    {
        table_reopen_end();
        fatal_exit = msg_exit_fatal;
    }
};

// -- the cursor's saved place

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
TEST_F(Carry, OneRowOnFromTheSavedPlaceIsTheWalkFromTheStart)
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
        plat_heap_free(table);
    }
    EXPECT_EQ(recorded_out, "");
}

// -- reading a file again

TEST_F(Carry, TheSameBytesSelectTheKeptParseAtThePlaceOtherBytesParseAgain)
{
    Scratch files;
    const std::string name = files / "t.csv";
    const std::string bytes = "a,b\r\nc,d\r\ne\r\n";
    write_file(name, bytes);
    ASSERT_EQ(table_reopen(name.c_str(), nullptr), 0);
    Table* kept = table_current;
    EXPECT_EQ(table_cursor, table_text(kept));
    EXPECT_EQ(kept->owned, 0);
    EXPECT_EQ(fake_heap.requests, 2);  // the copies of the bytes, then the table block
    ASSERT_EQ(table_next_row(), 1);
    char* place = table_place();
    EXPECT_STREQ(table_next_field(), "a");
    table_close();
    EXPECT_TRUE(fake_heap.freed.empty());  // the parse stays with table_reopen

    // Read again: the heap is asked for the block as the loader asks for it, and
    // gives the kept one back, unchanged.
    ASSERT_EQ(table_reopen(name.c_str(), place), 1);
    EXPECT_EQ(table_current, kept);
    EXPECT_EQ(table_cursor, place);
    EXPECT_EQ(fake_heap.requests, 3);
    EXPECT_EQ(fake_heap.last_size, bytes.size() + TABLE_BLOCK_EXTRA);
    EXPECT_TRUE(fake_heap.freed.empty());
    ASSERT_EQ(table_next_row(), 1);
    place = table_place();
    EXPECT_STREQ(table_next_field(), "c");
    table_close();

    // Bytes of the same length that differ in one place: a new parse in the same
    // block, from the start.
    write_file(name, "a,b\r\nc,x\r\ne\r\n");
    ASSERT_EQ(table_reopen(name.c_str(), place), 0);
    EXPECT_EQ(table_current, kept);
    EXPECT_EQ(fake_heap.requests, 4);
    EXPECT_TRUE(fake_heap.freed.empty());
    EXPECT_EQ(table_cursor, table_text(table_current));
    table_next_row();
    table_next_row();
    table_next_field();
    EXPECT_STREQ(table_next_field(), "x");
    table_close();

    // A longer file needs a larger block: the kept one goes back to the heap, and the
    // table is the block asked for anew (which malloc may put where the kept one was,
    // as a 32-bit glibc does).
    write_file(name, bytes + "f\r\n");
    ASSERT_EQ(table_reopen(name.c_str(), nullptr), 0);
    EXPECT_EQ(table_current, fake_heap.last_block);
    EXPECT_EQ(fake_heap.last_size, bytes.size() + 3 + TABLE_BLOCK_EXTRA);
    EXPECT_TRUE(was_freed(kept));
    EXPECT_EQ(fake_heap.requests, 5);
    EXPECT_EQ(table_cursor, table_text(table_current));
    table_close();

    fake_heap.freed.clear();
    table_reopen_end();
    EXPECT_EQ(fake_heap.freed.size(), 2u);  // the last parse and the copies
    EXPECT_EQ(table_reopen(name.c_str(), nullptr), 0);  // nothing kept any more
    EXPECT_EQ(fake_heap.requests, 7);  // copies and block taken again
    table_close();
    EXPECT_EQ(recorded_out, "");
}

// The bytes are compared in steps of 128, 64 and 16, then as the last 16 bytes or one
// by one: one byte that differs makes a new parse wherever it stands, and the same
// bytes once more keep it. The sizes end the steps at every kind of place.
TEST_F(Carry, OneByteThatDiffersAnywhereParsesAgain)
{
    Scratch files;
    const std::string name = files / "t.csv";
    for (size_t size : {5, 15, 16, 17, 200, 250, 256, 300}) {
        std::string bytes;
        while (bytes.size() < size)
            bytes += "abcdefg,hij\r\n";
        bytes.resize(size);
        write_file(name, bytes);
        ASSERT_EQ(table_reopen(name.c_str(), nullptr), 0);
        table_close();
        for (size_t at = 0; at < size; at++) {
            SCOPED_TRACE(std::to_string(size) + " bytes, the byte at " + std::to_string(at));
            std::string other = bytes;
            other[at] = static_cast<char>(other[at] ^ 1);
            for (const std::string* version : {&other, &bytes}) {
                write_file(name, *version);
                EXPECT_EQ(table_reopen(name.c_str(), nullptr), 0);  // other bytes: parsed
                table_close();
                EXPECT_EQ(table_reopen(name.c_str(), nullptr), 1);  // the same again: kept
                table_close();
            }
        }
    }
    EXPECT_EQ(recorded_out, "");
}

// A load that fails drops what was kept: the next load parses again, even when it finds
// the bytes of before.
TEST_F(Carry, AFailedLoadForgetsTheKeptParse)
{
    Scratch files;
    const std::string name = files / "t.csv";
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> fail;
        const char* reason;
    };
    const Case cases[] = {
        {"a missing file", [](const std::string& file) { std::remove(file.c_str()); },
         ": No such file or directory\n"},
        // The bytes are those kept, but the heap refuses the block that the loader
        // asks for: the shortage is reported where a load without a kept parse has it.
        {"no heap block", [](const std::string&) { fake_heap.refusals = 1; }, ": Out of memory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console_restart();
        keep_going = 1;
        const std::string bytes = "a\r\nb\r\n";
        write_file(name, bytes);
        ASSERT_EQ(table_reopen(name.c_str(), nullptr), 0);
        Table* kept = table_current;
        table_next_row();
        char* place = table_place();
        table_close();
        fake_heap.freed.clear();
        c.fail(name);
        EXPECT_EQ(table_reopen(name.c_str(), place), -1);
        EXPECT_EQ(recorded_out, "Can't open " + name + c.reason);
        EXPECT_EQ(table_current, &empty_table);
        EXPECT_TRUE(was_freed(kept));
        table_close();

        console_restart();  // the recorded error would refuse every further open
        write_file(name, bytes);
        EXPECT_EQ(table_reopen(name.c_str(), place), 0);
        EXPECT_EQ(table_cursor, table_text(table_current));
        table_close();
        table_reopen_end();
    }
}

// The copies of the bytes come from the heap at the first load, and a shortage there
// is the load's: "Out of memory" after "Can't open" and the name, as for the block.
TEST_F(Carry, TheCopiesComeFromTheHeapAtTheFirstLoad)
{
    Scratch files;
    const std::string name = files / "t.csv";
    write_file(name, "a\r\n");
    keep_going = 1;
    fake_heap.refusals = 1;
    EXPECT_EQ(table_reopen(name.c_str(), nullptr), -1);
    EXPECT_EQ(recorded_out, "Can't open " + name + ": Out of memory\n");
    EXPECT_EQ(fake_heap.requests, 1);
    EXPECT_GE(fake_heap.last_size, 2u * TABLE_LARGEST_FILE);
    EXPECT_EQ(table_current, &empty_table);
    table_close();

    console_restart();
    EXPECT_EQ(table_reopen(name.c_str(), nullptr), 0);
    EXPECT_EQ(fake_heap.requests, 3);
    table_next_row();
    EXPECT_STREQ(table_next_field(), "a");
    table_close();
    EXPECT_EQ(recorded_out, "");
}

// A file that grows needs a larger block; the heap may put it where the kept one
// stood, with other bytes in it. The parse made there then serves the rows after,
// while the bytes stay the same.
TEST_F(Carry, AFileThatGrowsIsParsedAgainWhereverItsNewBlockStands)
{
    Scratch files;
    const std::string name = files / "t.csv";
    std::string bytes = "a\r\n";
    for (int row = 1; row <= 6; row++) {
        SCOPED_TRACE(row);
        write_file(name, bytes);
        for (int16_t again : {0, 1}) {
            ASSERT_EQ(table_reopen(name.c_str(), nullptr), again);
            for (int k = 0; k < row; k++)
                ASSERT_EQ(table_next_row(), 1);
            EXPECT_EQ(std::string(table_next_field()), std::string(1, static_cast<char>('a' + row - 1)));
            EXPECT_EQ(table_next_row(), 0);
            table_close();
        }
        bytes += std::string(1, static_cast<char>('a' + row)) + "\r\n";
    }
    EXPECT_EQ(recorded_out, "");
}

// A parse made with a tail column serves only a load with the same tail column.
TEST_F(Carry, TheTailColumnIsPartOfWhatMustBeTheSame)
{
    Scratch files;
    const std::string name = files / "t.csv";
    write_file(name, "a,b,c\r\n");
    struct Step {
        uint16_t tail;
        int16_t reopened;
        const char* first;
    };
    const Step steps[] = {{0, 0, "a"}, {1, 0, "a,b,c"}, {1, 1, "a,b,c"}, {0, 0, "a"}, {0, 1, "a"}};
    for (const Step& s : steps) {
        tail_column = s.tail;
        EXPECT_EQ(table_reopen(name.c_str(), nullptr), s.reopened) << s.tail;
        EXPECT_EQ(tail_column, 0);
        table_next_row();
        EXPECT_STREQ(table_next_field(), s.first) << s.tail;
        table_close();
    }
    EXPECT_EQ(recorded_out, "");
}

// -- the tools end to end, against the oracle

class MergeOracle : public Carry {};

// Field 2 of every row of file 1.
static std::vector<std::string> second_fields(const std::string& bytes)
{
    Table* table = parsed(bytes);
    table_select(table);
    std::vector<std::string> fields;
    while (table_next_row()) {
        table_next_field();
        fields.emplace_back(table_next_field());
    }
    table_close();
    plat_heap_free(table);
    return fields;
}

// Field 1 of row i of file 2: i calls of table_next_row from its start.
static std::string first_field_of_row(const std::string& bytes, int i)
{
    Table* table = parsed(bytes);
    table_select(table);
    for (int k = 0; k < i; k++)
        table_next_row();
    std::string field = table_next_field();
    table_close();
    plat_heap_free(table);
    return field;
}

// The bytes of file 2 as read for row i, given what the writer has been handed so far.
using File2At = std::function<std::string(int i, const std::string& handed)>;

static std::string merged(const std::string& file1, const File2At& file2_at)
{
    std::string out;
    int i = 0;
    for (const std::string& second : second_fields(file1)) {
        i++;
        std::string handed = out + second + ",";
        out = handed + first_field_of_row(file2_at(i, handed), i) + "\r\n";
    }
    return out;
}

static File2At unchanged(const std::string& file2)
{
    return [file2](int, const std::string&) { return file2; };
}

// -- running the programs

struct MergeRun {
    int exit_code;
    std::string out;
    std::string output;  // the bytes of the output file
    std::set<std::string> entries;  // the directory afterwards
};

static MergeRun run_in(const Scratch& scratch, const std::string& program,
                       const std::vector<std::string>& args, const std::string& output)
{
    RunResult run = run_program(program, args, {.directory = scratch.dir});
    return {run.exit_code, run.out, read_file(scratch / output), directory_entries(scratch.dir)};
}

static const std::vector<std::string> merge_args = {"f1", "f2", "out"};
static const std::set<std::string> merge_entries = {"f1", "f2", "out"};

// -- random tables

TEST_F(MergeOracle, BothToolsOnRandomTables)
{
    std::mt19937 rng(13);
    // Row counts of file 1 and file 2: none, one, equal, file 2 shorter and longer.
    std::vector<std::pair<int, int>> sizes = {{0, 0}, {0, 3}, {1, 0}, {1, 1}, {1, 5},
                                              {5, 1}, {6, 6}, {9, 4}, {4, 9}, {30, 0}};
    for (int k = 0; k < 60; k++)
        sizes.emplace_back(static_cast<int>(rng() % 40), static_cast<int>(rng() % 40));
    for (const auto& [rows1, rows2] : sizes) {
        std::string f1 = random_table(rng, rows1, 3), f2 = random_table(rng, rows2, 3);
        std::string expected = merged(f1, unchanged(f2));
        for (const char* program : {"colmerge", "colmerge2"}) {
            SCOPED_TRACE(std::string(program) + " on " + testing::PrintToString(f1) + " and " +
                         testing::PrintToString(f2));
            Scratch scratch;
            write_file(scratch / "f1", f1);
            write_file(scratch / "f2", f2);
            MergeRun run = run_in(scratch, program, merge_args, "out");
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.output, expected);
        }
    }
}

// -- colmerge2 with its output as file 2

// The output file holds the whole 2048-byte pieces that the writer has sent out: when
// file 2 is read in row i, that is every piece of what the writer was handed before,
// up to field 2 of row i and its comma, except a piece that this comma has just filled,
// which goes out with the next byte.
static std::string written_so_far(const std::string& handed)
{
    return handed.substr(0, (handed.size() - 1) / 2048 * 2048);
}

TEST_F(MergeOracle, Colmerge2ReadsItsOutputAsWrittenSoFar)
{
    // Rows of several widths, so that pieces end at every kind of place: among them
    // field 2 of a row or its comma as the last byte of a piece.
    std::mt19937 rng(2048);
    std::string f1;
    for (int k = 0; k < 4000; k++) {
        const std::string n = std::to_string(k);
        f1 += "a" + n + "," + std::string(rng() % 9, static_cast<char>('b' + k % 20)) + "\r\n";
    }
    int comma_ends_piece = 0, field_ends_piece = 0;
    std::string expected = merged(f1, [&](int, const std::string& handed) {
        comma_ends_piece += handed.size() % 2048 == 0;
        field_ends_piece += handed.size() % 2048 == 1;
        return written_so_far(handed);
    });
    ASSERT_GT(expected.size(), 12 * 2048u);
    ASSERT_GT(comma_ends_piece, 0);
    ASSERT_GT(field_ends_piece, 0);
    Scratch scratch;
    write_file(scratch / "f1", f1);
    write_file(scratch / "f2", "old rows\r\nof file 2\r\n");
    MergeRun run = run_in(scratch, "colmerge2", {"f1", "f2", "f2"}, "f2");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.output == expected) << "the output differs";
    EXPECT_EQ(run.entries, (std::set<std::string>{"f1", "f2"}));
}

// -- colmerge2 with a file 2 that changes between rows

TEST_F(MergeOracle, Colmerge2SeesFile2ChangeBetweenRows)
{
    std::string f1;
    for (int k = 1; k <= 12; k++)
        f1 += "a" + std::to_string(k) + ",b" + std::to_string(k) + "\r\n";
    // The versions of file 2: "other" has other rows, "swapped" the same length as f2
    // with two rows exchanged, "copy" the same bytes as f2 in another file.
    const std::map<std::string, std::string> versions = {
        {"f2", "x1\r\nx2\r\nx3\r\nx4\r\nx5\r\nx6\r\nx7\r\nx8\r\nx9\r\n"},
        {"other", "p1,q\r\n\r\n\"p,3\"\r\np4\r\np5\r\np6\r\np7\r\np8\r\np9\r\np10\r\np11\r\np12\r\np13\r\n"},
        {"swapped", "x1\r\nx2\r\nx3\r\nx4\r\nx6\r\nx5\r\nx7\r\nx8\r\nx9\r\n"},
        {"copy", "x1\r\nx2\r\nx3\r\nx4\r\nx5\r\nx6\r\nx7\r\nx8\r\nx9\r\n"},
        {"empty", ""},
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> from;  // from row first on, file 2 reads as second
        bool switched;  // with a "+": every open shown
    };
    const std::vector<Case> cases = {
        {"once", {{4, "other"}}, false},
        {"to bytes of the same length", {{6, "swapped"}}, false},
        {"back and forth", {{2, "other"}, {3, "f2"}, {5, "swapped"}, {7, "f2"}, {8, "other"}}, true},
        {"in every row", {{2, "other"}, {3, "f2"}, {4, "other"}, {5, "f2"}, {6, "other"}}, false},
        {"to a copy of the same bytes", {{3, "copy"}, {8, "f2"}}, false},
        {"to an empty file and back", {{5, "empty"}, {9, "f2"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        write_file(scratch / "f1", f1);
        std::string rewrite = "f2";
        for (const auto& [row, version] : c.from) {
            const std::string from_row = std::to_string(row);
            rewrite += " " + from_row + " " + version;
        }
        std::set<std::string> entries = {"f1", "out"};
        for (const auto& [name, bytes] : versions) {
            write_file(scratch / name, bytes);
            entries.insert(name);
        }
        auto version_at = [&](int i) {
            std::string name = "f2";
            for (const auto& [row, version] : c.from)
                if (i >= row)
                    name = version;
            return versions.at(name);
        };
        std::string expected = merged(f1, [&](int i, const std::string&) { return version_at(i); });
        std::vector<std::string> args = merge_args;
        std::string out;
        if (c.switched) {
            args.insert(args.begin(), "+");
            out = "Reading f1\nWriting out\n";
            for (int k = 0; k < 12; k++)
                out += "Reading f2\n";
        }
        set_environment("BATCHKIT_REWRITE", rewrite.c_str());
        MergeRun run = run_in(scratch, std::string(REWRITING_DIR) + "/colmerge2_rewriting", args, "out");
        set_environment("BATCHKIT_REWRITE", nullptr);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.output, expected);
        EXPECT_EQ(run.entries, entries);
    }
}

// A file 2 that is gone from a later row on is reported in that row, after the rows
// read from the same bytes before; the output keeps the whole pieces written by then.
TEST_F(MergeOracle, Colmerge2ReportsAFile2GoneInALaterRow)
{
    std::string f1, f2;
    for (int k = 1; k <= 400; k++) {
        const std::string n = std::to_string(k);
        f1 += "a" + n + ",b" + n + "\r\n";
        f2 += "x" + n + "\r\n";
    }
    const int gone = 300;  // the row whose read finds no file
    std::string all = merged(f1, unchanged(f2));
    size_t before = 0;  // the bytes of the rows before
    for (int row = 1; row < gone; row++)
        before = all.find('\n', before) + 1;
    std::string handed = all.substr(0, before) + "b" + std::to_string(gone) + ",";
    ASSERT_GT(handed.size(), 2048u);
    Scratch scratch;
    write_file(scratch / "f1", f1);
    write_file(scratch / "f2", f2);
    set_environment("BATCHKIT_REWRITE", ("f2 " + std::to_string(gone) + " missing").c_str());
    MergeRun run =
        run_in(scratch, std::string(REWRITING_DIR) + "/colmerge2_rewriting", {"+", "f1", "f2", "out"}, "out");
    set_environment("BATCHKIT_REWRITE", nullptr);
    std::string out = "Reading f1\nWriting out\n";
    for (int k = 1; k < gone; k++)
        out += "Reading f2\n";
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, out + "Can't open f2: No such file or directory\n");
    EXPECT_TRUE(run.output == written_so_far(handed)) << "the output differs";
    EXPECT_EQ(run.entries, merge_entries);
}
