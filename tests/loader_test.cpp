// The loader over a file in memory and a heap that hands out dirty blocks: what a
// table file reads as, row by row and field by field through the cursor, and what the
// loader does when the open, the length, the heap or the read let it down.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "table/cursor.h"
#include "table/file_access.h"
#include "table/loader.h"
#include "tests/fakes/failing_file.h"
#include "tests/fakes/failing_heap.h"
#include "tests/fakes/recording_out.h"

using namespace std::string_literals;
using Rows = std::vector<std::vector<std::string>>;

// The loader, console and fakes keep their state in globals, so each test starts by resetting
// them. SizeLimit also calls SetUp before each of its cases and relies on it to empty recorded_out
// and fatal_calls.
class Loader : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        tail_column = 0;
        fake_file_reset();
        fake_heap_reset();
    }
    void TearDown() override
    {
        // A table left selected would still be the current one in the next test.
        if (table_current != nullptr)
            table_close();
        fatal_exit = msg_exit_fatal;
    }
};

// Every row of the table as the cursor reads it: `widest` fields per row, so that a
// short row shows its missing fields as empty texts.
static Rows walk(Table* table)
{
    // The table is selected and closed here but not freed: the block stays with the caller, who
    // passes it to std::free afterwards.
    Rows rows;
    table_select(table);
    while (table_next_row() == 1) {
        rows.emplace_back();
        for (uint16_t i = 0; i < table->widest; i++)
            rows.back().push_back(table_next_field());
        // One read more than the widest row has fields must give an empty text and leave the
        // cursor where it is, or the next table_next_row would start from the wrong place.
        const char* before = table_cursor;
        EXPECT_STREQ(table_next_field(), "");  // past the last field: the row end
        EXPECT_EQ(table_cursor, before);
    }
    // The end must be stable: asking again after the last row still gives 0. This also catches a
    // loop that stopped on a value other than 0 or 1.
    EXPECT_EQ(table_next_row(), 0);
    table_close();
    return rows;
}

// Brings expected rows to the shape walk returns: with widest 3, {"d", "e"} becomes {"d", "e",
// ""}. Since resize also cuts, an expected row must not list more than widest fields.
static Rows padded(Rows rows, uint16_t widest)
{
    for (auto& row : rows)
        row.resize(widest);
    return rows;
}

// Returns null when the load fails; otherwise the caller frees the block with std::free.
static Table* load(const std::string& bytes)
{
    fake_file.content = bytes;
    return table_load("t.csv");
}

struct Example {
    std::string input;
    uint16_t rows;
    uint16_t widest;
    Rows fields;
};

TEST_F(Loader, WorkedExamples)
{
    // Quotes may open in mid-field: in ab"g,d"e,f the quoted g,d joins ab, the closing quote
    // swallows the e and ends the field, and the comma after it ends an empty second one, which
    // makes three. A lone LF separates fields like a comma, so "a\n" is one row of two fields.
    const std::vector<Example> examples = {
        {"a,b,g\r\nd,e\r\n", 2, 3, {{"a", "b", "g"}, {"d", "e"}}},
        {"a,b,g\r\nd,e", 2, 3, {{"a", "b", "g"}, {"d", "e"}}},
        {"", 0, 1, {}},
        {"\x1a", 0, 1, {}},
        {"\r\n", 1, 1, {{""}}},
        {"a,,b\r\n", 1, 3, {{"a", "", "b"}}},
        {"a,b\ng\r\n", 1, 3, {{"a", "b", "g"}}},
        {"a\rb\r\n", 1, 2, {{"a", "b"}}},
        {"a\n", 1, 2, {{"a", ""}}},
        {"\"x,y\",z\r\n", 1, 2, {{"x,y", "z"}}},
        {"ab\"g,d\"e,f\r\n", 1, 3, {{"abg,d", "", "f"}}},
        {"\"a\"\"b\",g\r\n", 1, 3, {{"a", "b,g", ""}}},
        {"\"ab\r\ngd\",e\r\n", 2, 2, {{"ab", ""}, {"gd,e", ""}}},
        {"\"ab", 1, 1, {{"ab"}}},
        {"a,b\r\n\x1ax,y\r\n", 1, 2, {{"a", "b"}}},
        {"\"", 0, 1, {}},
        // Further cases of the rules.
        {"a\0\nb"s, 2, 1, {{"a"}, {"b"}}},  // NUL LF ends a row
        {"a\0b\r\n"s, 1, 2, {{"a", "b"}}},  // a lone NUL separates
        {"\"a\"xb,c\r\n", 1, 3, {{"a", "b", "c"}}},  // the byte after a closing quote is lost
        {"\"ab\x1a,c\r\n", 1, 1, {{"ab"}}},  // Ctrl-Z ends the data inside quotes
        {"\"ab\"", 1, 1, {{"ab"}}},  // closing quote as the last byte
        {"\"ab\"\x1a,c", 1, 1, {{"ab"}}},  // Ctrl-Z as the swallowed separator
        {"\"a\rb\",c\r\n", 1, 4, {{"a", "", "b,c", ""}}},  // a lone CR inside quotes
        {"\"abc\r\nd\r\n", 2, 2, {{"abc", ""}, {"d", ""}}},  // an unclosed quote stops at the line end
        {"a,b\r\nc\r\n\r\n", 3, 2, {{"a", "b"}, {"c"}, {""}}},  // an empty line is a row
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(testing::PrintToString(e.input));
        fake_heap_reset();
        Table* table = load(e.input);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows, e.rows);
        EXPECT_EQ(table->widest, e.widest);
        // The heap's block is dirty, so the loader has to write this 0 itself. With owned at 0,
        // the table_close in walk leaves the block alone, and the std::free below is the only one.
        EXPECT_EQ(table->owned, 0);
        // The 11 extra bytes hold the Table header, the two-byte start mark and up to three bytes
        // for a missing row end and the end mark.
        EXPECT_EQ(fake_heap.last_size, e.input.size() + 11);
        EXPECT_EQ(walk(table), padded(e.fields, e.widest));
        std::free(table);
    }
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Loader, ATableWithoutRowEndReadsAsTheSameTableWithIt)
{
    for (const std::string& body : {"a,b\r\nc"s, "\"q,r\",s\r\nt,u"s, "x"s}) {
        Table* without = load(body);
        Table* with = load(body + "\r\n");
        ASSERT_NE(without, nullptr);
        ASSERT_NE(with, nullptr);
        EXPECT_EQ(without->rows, with->rows);
        EXPECT_EQ(without->widest, with->widest);
        EXPECT_EQ(walk(without), walk(with));
        std::free(without);
        std::free(with);
    }
}

// Columns count from 1 in tail; 0 stands for no tail column.
struct TailExample {
    uint16_t tail;
    std::string input;
    uint16_t rows;
    uint16_t widest;
    Rows fields;
};

TEST_F(Loader, TailColumnTakesTheRestOfItsRow)
{
    // From the tail column on, separators turn into commas and quotes stay as text. In the third
    // example the first comma ends column 1, then the LF and the next comma become part of
    // "b,g,d"; the row end starts again at column 1, so e,f is split. A tail of 5 is never reached
    // in a row of three fields and changes nothing.
    const std::vector<TailExample> examples = {
        {2, "a,b,g\r\n", 1, 2, {{"a", "b,g"}}},
        {2, "a,\"b,g\",d\r\n", 1, 2, {{"a", "\"b,g\",d"}}},
        {2, "a,b\ng,d\r\ne,f\r\n", 2, 2, {{"a", "b,g,d"}, {"e", "f"}}},
        {1, "a,b,g\r\nd,e,f\r\n", 2, 1, {{"a,b,g"}, {"d,e,f"}}},
        {5, "a,b,g\r\n", 1, 3, {{"a", "b", "g"}}},
        {2, "a,b\rc\0d\r\n"s, 1, 2, {{"a", "b,c,d"}}},  // lone CR and NUL become commas too
        {1, "\"\x1a,x", 1, 1, {{"\""}}},  // a kept quote; Ctrl-Z still ends the data
    };
    for (const TailExample& e : examples) {
        SCOPED_TRACE(testing::PrintToString(e.input));
        tail_column = e.tail;
        Table* table = load(e.input);
        // The setting serves one load only; the tests of failed loads below check that they clear
        // it too.
        EXPECT_EQ(tail_column, 0);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows, e.rows);
        EXPECT_EQ(table->widest, e.widest);
        EXPECT_EQ(walk(table), padded(e.fields, e.widest));
        std::free(table);
    }
}

TEST_F(Loader, AfterATailColumnLoadTheNextLoadSplitsAgain)
{
    tail_column = 2;
    Table* first = load("a,b,c\r\n");
    Table* second = load("a,b,c\r\n");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(walk(first), (Rows{{"a", "b,c"}}));
    EXPECT_EQ(walk(second), (Rows{{"a", "b", "c"}}));
    std::free(first);
    std::free(second);
}

TEST_F(Loader, ParsedTextOfAQuotedFieldAndAMissingRowEnd)
{
    Table* table = load("a,\"x,y\"\r\nb");
    ASSERT_NE(table, nullptr);
    // The quoted text moves one byte left over its opening quote, and NUL CR NUL marks where it
    // closed. The last of these NULs replaces the CR of the line end, so that NUL LF still ends
    // the row. The final b gets a row end of its own before the Ctrl-Z. The text has NULs inside,
    // hence the s literal and the explicit length.
    const std::string expected = "\0\na\0x,y\0\r\0\nb\0\n\x1a"s;
    EXPECT_EQ(std::string(table_text(table), expected.size()), expected);
    EXPECT_EQ(table->rows, 2);
    EXPECT_EQ(table->widest, 2);
    std::free(table);
}

TEST_F(Loader, OneOpenOneLengthOneReadOneCloseOneBlock)
{
    Table* table = load("a,b\r\nc,d\r\n");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(fake_file.opens, 1);
    EXPECT_EQ(fake_file.lengths, 1);
    EXPECT_EQ(fake_file.reads, 1);
    EXPECT_EQ(fake_file.closes, 1);
    EXPECT_EQ(fake_file.last_mode, FILE_MODE_READ);
    EXPECT_EQ(fake_heap.requests, 1);
    EXPECT_EQ(fake_heap.last_size, 10u + 11u);
    std::free(table);
}

TEST_F(Loader, SizeLimit)
{
    // 65516 is the largest length that loads: with the 11 extra bytes the block is 65527. Cut to
    // 32 bits, 0x100000000 + 5 would pass as 5, and 0x80000000 would be negative as a signed
    // number.
    struct Case {
        int64_t length;
        bool loads;
    };
    // A length beyond 32 bits must not wrap into a small one.
    const std::vector<Case> cases = {{65516, true},
                                     {65517, false},
                                     {65535, false},
                                     {INT64_C(0x100000000) + 5, false},
                                     {INT64_C(0x80000000), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        SetUp();
        fake_file.content = std::string(65516, 'x');
        fake_file.length = c.length;
        Table* table = table_load("big.csv");
        EXPECT_EQ(fake_file.closes, 1);
        if (c.loads) {
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(fake_heap.last_size, 65527u);
            EXPECT_EQ(table->rows, 1);
            EXPECT_EQ(recorded_out, "");
            std::free(table);
        } else {
            // The length is checked before the heap is asked or a byte is read, but after the
            // open, so the file must still be closed.
            EXPECT_EQ(table, nullptr);
            EXPECT_EQ(recorded_out, "Can't open big.csv: Too great size of the data\n");
            EXPECT_EQ(fatal_calls, 1);
            EXPECT_EQ(fake_heap.requests, 0);
            EXPECT_EQ(fake_file.reads, 0);
        }
    }
}

TEST_F(Loader, HeapShortageIsAFailedLoad)
{
    // The block is requested between the length query and the read: a refusal leaves the file
    // unread but closed.
    fake_heap.refusals = 1;
    tail_column = 3;
    EXPECT_EQ(load("a,b\r\n"), nullptr);
    EXPECT_EQ(recorded_out, "Can't open t.csv: Out of memory\n");
    EXPECT_EQ(fake_file.reads, 0);
    EXPECT_EQ(fake_file.closes, 1);
    EXPECT_EQ(tail_column, 0);
}

TEST_F(Loader, FailedOpenIsReportedByFileAccess)
{
    fake_file.open_errno = ENOENT;
    tail_column = 2;
    EXPECT_EQ(load("a"), nullptr);
    EXPECT_EQ(recorded_out, "Can't open t.csv: No such file or directory\n");
    EXPECT_EQ(tail_column, 0);
    // A failed open leaves nothing to close.
    EXPECT_EQ(fake_file.closes, 0);
    EXPECT_EQ(fake_heap.requests, 0);
}

TEST_F(Loader, AfterARecordedErrorNothingIsOpenedOrPrinted)
{
    error_state = ERROR_RECORDED;
    tail_column = 2;
    EXPECT_EQ(load("a"), nullptr);
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(fake_file.opens, 0);
    EXPECT_EQ(tail_column, 0);
}

TEST_F(Loader, FailedLengthQueryLoadsAnEmptyTable)
{
    // The length counts as 0 after the failure: the block is the bare 11 bytes and the table has
    // no rows, though the file has content. The caller gets a table, not null.
    fake_file.length_errno = EIO;
    Table* table = load("a,b\r\n");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(recorded_out, "Error05\n");
    EXPECT_EQ(table->rows, 0);
    EXPECT_EQ(table->widest, 1);
    EXPECT_EQ(fake_heap.last_size, 11u);
    std::free(table);
}

TEST_F(Loader, TextEndsAtTheBytesTheReadFilled)
{
    // The heap's blocks are dirty: parsing beyond the bytes read would find a second row.
    fake_file.read_limit = 5;
    Table* table = load("a,b\r\nc,d\r\n");
    ASSERT_NE(table, nullptr);
    // A short read is not an error: the first 5 of 10 bytes are exactly the row "a,b\r\n", and
    // only they are parsed.
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(walk(table), (Rows{{"a", "b"}}));
    std::free(table);

    fake_file.read_limit = -1;
    fake_file.read_errno = EIO;
    table = load("a,b\r\nc,d\r\n");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(recorded_out, "Error05\n");
    EXPECT_EQ(table->rows, 0);
    // The fake is not reset between the two loads, so this counts one close for each.
    EXPECT_EQ(fake_file.closes, 2);
    std::free(table);
}

TEST_F(Loader, UnderKeepGoingAFailedReadStillClosesTheFile)
{
    keep_going = 1;
    fake_file.read_errno = EIO;
    Table* table = load("a,b\r\n");
    ASSERT_NE(table, nullptr);
    // The failed read records the error instead of ending the program, and the close must go
    // through although that error is already recorded.
    EXPECT_EQ(error_state, ERROR_RECORDED);
    EXPECT_EQ(fake_file.closes, 1);
    EXPECT_EQ(fatal_calls, 0);
    std::free(table);
}

// The rule tables followed byte by byte, with no attention to speed: the loader's
// block-wise scan must leave exactly the same text and counts.
static uint16_t reference_parse(char* text, uint16_t size, uint16_t tail, uint16_t* rows_out)
{
    // The start mark NUL LF reads as a row end in front of the first row, and the 26 behind the
    // data stops every scan. The caller provides size + 5 bytes: 2 in front, and 3 behind for NUL,
    // LF and 26.
    text[0] = '\0';
    text[1] = '\n';
    text[2 + size] = 26;
    size_t p = 2;
    uint16_t col = 1, rows = 0, widest = 1;
    size_t end = 0;
    // In the tail column the separator becomes a comma and col stays, so the column takes in the
    // rest of the row.
    auto comma = [&](size_t at) {
        if (col != tail) {
            text[at] = '\0';
            col++;
        } else {
            text[at] = ',';
        }
    };
    for (;;) {
        char b = text[p];
        if (b == 26) {
            end = p;
            break;
        }
        if (b == '\r' || b == '\0') {
            text[p] = '\0';
            if (text[p + 1] == '\n') {
                widest = std::max(widest, col);
                rows++;
                col = 1;
                p += 2;
            } else {
                comma(p++);
            }
        } else if (b == '\n' || b == ',') {
            comma(p++);
        } else if (b == '"' && col != tail) {
            // w is where the next byte goes, and each byte is read from w + 1, which closes the
            // gap left by the opening quote. Commas are copied here like ordinary bytes.
            size_t w = p;
            bool done = false;
            for (;;) {
                char n = text[w + 1];
                if (n == 26) {
                    end = w;
                    done = true;
                    break;
                }
                if (n == '"') {
                    text[w] = '\0';
                    text[w + 1] = '\r';
                    char after = text[w + 2];
                    text[w + 2] = '\0';
                    // The swallowed byte was the end mark and is already overwritten, so the outer
                    // loop could no longer find it; the end has to be noted here.
                    if (after == 26) {
                        end = w + 1;
                        done = true;
                    }
                    p = w + 2;
                    break;
                }
                // An unclosed quote ends at the line end, which is left for the outer loop. The
                // NUL written at w is one more separator, so "abc followed by CR LF counts two
                // fields. col can be raised without asking for the tail, since a quote is only
                // opened outside it.
                if (n == '\r' || n == '\n' || n == '\0') {
                    text[w] = '\0';
                    col++;
                    p = w + 1;
                    break;
                }
                text[w++] = n;
            }
            if (done)
                break;
        } else {
            p++;
        }
    }
    // An LF before the end is either the start mark, so the table is empty, or a finished row's
    // end; neither needs another row. Other LFs have been overwritten by then.
    if (text[end - 1] != '\n') {
        text[end] = '\0';
        text[end + 1] = '\n';
        widest = std::max(widest, col);
        rows++;
        end += 2;
    }
    text[end] = 26;
    *rows_out = rows;
    return widest;
}

TEST_F(Loader, ParserAgreesWithTheRulesOnRandomTables)
{
    // The fixed seed gives the same tables in every run, so a failure can be repeated.
    std::mt19937 random(20240501);
    // Ctrl-Z must stay last: rare_end drops the last entry from the choice.
    const char alphabet[] = {'a', 'b', ',', ',', '"', '\r', '\n', '\r', '\n', '\0', 'x', 26};
    for (int round = 0; round < 4000; round++) {
        size_t size = round % 10 == 0 ? random() % 4000 : random() % 300;
        std::string input(size, 'a');
        bool rare_end = random() % 2 == 0;  // most inputs without Ctrl-Z, to reach their end
        for (char& c : input) {
            c = alphabet[random() % (sizeof alphabet - (rare_end ? 1 : 0))];
            if (random() % 3 == 0)
                c = 'o';  // runs of ordinary bytes across the 64-byte blocks
        }
        uint16_t tail = static_cast<uint16_t>(random() % 4);
        SCOPED_TRACE(testing::PrintToString(input) + " tail " + std::to_string(tail));

        // The filler makes any read of a byte nobody wrote show up as a difference, and the size
        // is exactly what the parser may use.
        std::vector<char> block(sizeof(Table) + size + 5, '\x55');
        Table* table = reinterpret_cast<Table*>(block.data());
        std::memcpy(table_text(table) + 2, input.data(), size);
        // Both parsers work in place, so the copy has to be taken before either runs.
        std::vector<char> expected(block);
        uint16_t expected_rows = 0;
        uint16_t expected_widest = reference_parse(expected.data() + sizeof(Table),
                                                   static_cast<uint16_t>(size), tail, &expected_rows);

        tail_column = tail;
        uint16_t widest = table_parse(table, static_cast<uint16_t>(size));
        EXPECT_EQ(tail_column, 0);
        ASSERT_EQ(widest, expected_widest);
        ASSERT_EQ(table->rows, expected_rows);
        ASSERT_EQ(table->widest, expected_widest);
        const char* text = table_text(table);
        const char* end_mark = static_cast<const char*>(std::memchr(text + 2, 26, size + 3));
        ASSERT_NE(end_mark, nullptr);
        // Only the text up to and including the end mark is compared; what lies behind it is left
        // over from the input.
        size_t length = static_cast<size_t>(end_mark - text) + 1;
        ASSERT_EQ(std::string(text, length), std::string(expected.data() + sizeof(Table), length));
    }
}
