// The table writer, byte for byte: the bytes it emits for fields and row ends, where a
// file target is cut into pieces (seen through a file platform that keeps every write
// apart), the memory target and the scratch buffer, and its pairing errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "console/console.h"
#include "table/alloc.h"
#include "table/writer.h"
#include "tests/fakes/failing_heap.h"
#include "tests/fakes/recording_file.h"
#include "tests/fakes/recording_out.h"

// A script of writer calls: a text is one out_field, ROW_END one out_end_row.
static const char* const ROW_END = nullptr;
using Script = std::vector<const char*>;

// Every test starts with a closed writer, empty recorders and the default policies. The writer's
// state is global, so whatever one test leaves behind would otherwise reach the next.
class Writer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        recorded_file_reset();
        fake_heap_reset();
        shortage_handler = report_shortage;
        // Resets the pointers directly instead of calling out_close, which would report a mismatch
        // if the writer were already closed.
        out_pos = out_base = out_limit = nullptr;
        out_handle = 0;
    }
    void TearDown() override
    {
        // A test may leave keep-going on or an error recorded; both change how later errors are
        // reported, so they are put back here.
        fatal_exit = msg_exit_fatal;
        error_state = 0;
        keep_going = 0;
        shortage_handler = report_shortage;
    }
};

static void run(const Script& script)
{
    for (const char* step : script) {
        // Compares the pointer, not the text: ROW_END is null, so an empty string still counts as
        // a field. Opening and closing are left to the caller.
        if (step == ROW_END)
            out_end_row();
        else
            out_field(step);
    }
}

// The script written to a memory target of `size` bytes, which starts full of 'z' so
// that every byte the writer leaves alone shows.
static std::string to_memory(const Script& script, size_t size)
{
    // The size must fit in 16 bits, because the cast below would cut a larger one without notice.
    std::string buffer(size, 'z');
    EXPECT_EQ(out_begin(buffer.data(), static_cast<uint16_t>(size)), buffer.data());
    run(script);
    EXPECT_EQ(out_close(), 0);
    return buffer;
}

// The recorder gathers pieces across opens, so a caller that runs several scripts must call
// recorded_file_reset before each one to see its pieces alone.
static std::vector<std::string> to_file(const Script& script)
{
    out_open("out.tab");
    run(script);
    EXPECT_EQ(out_close(), 0);
    return recorded_file.pieces;
}

TEST_F(Writer, EmitsFieldsCommasAndRowEnds)
{
    struct Case {
        const char* what;
        Script script;
        std::string bytes;
    };
    // Each field is followed by a comma, and a row end turns the last comma into CR and adds LF.
    // Thus two empty fields give ",," and then ",\r\n", and the field "a," gives "a,," and then
    // "a,\r\n", its own comma kept. A row end with no field before it in the row adds both CR and
    // LF.
    const std::vector<Case> cases = {
        {"nothing", {}, ""},
        {"two rows, one empty", {"12", "abc", ROW_END, "x", ROW_END, ROW_END}, "12,abc\r\nx\r\n\r\n"},
        {"three fields", {"1", "2", "3", ROW_END}, "1,2,3\r\n"},
        {"two empty fields", {"", "", ROW_END}, ",\r\n"},
        {"one empty field", {"", ROW_END}, "\r\n"},
        {"a row without fields", {ROW_END}, "\r\n"},
        {"rows without fields after a field", {"a", ROW_END, ROW_END, ROW_END}, "a\r\n\r\n\r\n"},
        {"no row end: the comma stays", {"x"}, "x,"},
        {"special bytes pass unchanged",
         {"a,b", "q\"t\"", "c\rr", "l\nf", ROW_END},
         "a,b,q\"t\",c\rr,l\nf\r\n"},
        {"a field ending in a comma", {"a,", ROW_END}, "a,\r\n"},
        {"a field of only a CR", {"\r", ROW_END}, "\r\r\n"},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        // Two terminators are expected: one right after the text and one in the last byte of the
        // buffer. For a text of 13 bytes that makes 13 + 1 + 185 untouched 'z' + 1 = 200.
        EXPECT_EQ(to_memory(c.script, 200), bytes + '\0' + std::string(199 - bytes.size() - 1, 'z') + '\0')
            << c.what;
        recorded_file_reset();
        std::vector<std::string> pieces = to_file(c.script);
        if (bytes.empty())
            EXPECT_TRUE(pieces.empty()) << c.what;
        else
            EXPECT_EQ(pieces, std::vector<std::string>{bytes}) << c.what;
    }
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(fatal_calls, 0);
}

TEST_F(Writer, TheExampleRowsAreThirteenBytes)
{
    // The rows take 8, 3 and 2 bytes, so 14 is the smallest size that also holds the terminator.
    std::string bytes = to_memory({"12", "abc", ROW_END, "x", ROW_END, ROW_END}, 14);
    EXPECT_EQ(bytes, std::string("12,abc\r\nx\r\n\r\n\0", 14));
}

TEST_F(Writer, CopiesAFieldAtOnce)
{
    char field[] = "abc";
    std::string buffer(16, 'z');
    out_begin(buffer.data(), 16);
    out_field(field);
    // Changes the caller's text between the field and its row end; a writer that kept the pointer
    // instead of the bytes would emit "XY".
    std::strcpy(field, "XY");
    out_end_row();
    out_close();
    EXPECT_EQ(buffer.substr(0, 6), std::string("abc\r\n\0", 6));
}

TEST_F(Writer, OpensCreatesAndClosesTheFile)
{
    out_open("new.tab");
    EXPECT_EQ(recorded_file.names, std::vector<std::string>{"new.tab"});
    EXPECT_EQ(recorded_file.last_mode, O_WRONLY | O_CREAT | O_TRUNC);
    EXPECT_EQ(recorded_file.last_permission, 0666);
    EXPECT_EQ(out_handle, RECORDED_HANDLE);
    // The buffer is taken from mem_alloc, armed, and its last byte cleared.
    ASSERT_EQ(fake_heap.requests, 1);
    EXPECT_EQ(fake_heap.last_size, 2048u);
    EXPECT_EQ(out_base, out_limit);
    // Before the first write out_pos already stands at the end of the buffer, so out_pos -
    // out_base is 2048 although no byte is waiting. That difference is therefore no count of
    // pending bytes at this point.
    EXPECT_EQ(out_pos, out_base + 2048);
    EXPECT_EQ(out_base[2047], '\0');
    // Kept because out_close clears out_base, and the address is needed below to check which block
    // was freed.
    char* buffer = out_base;
    EXPECT_EQ(out_close(), 0);
    // Nothing written: a file of 0 bytes, not even an empty write.
    EXPECT_TRUE(recorded_file.pieces.empty());
    EXPECT_EQ(recorded_file.closed, std::vector<int16_t>{RECORDED_HANDLE});
    EXPECT_EQ(fake_heap.freed, std::vector<void*>{buffer});
    EXPECT_EQ(out_pos, nullptr);
    EXPECT_EQ(out_base, nullptr);
    EXPECT_EQ(out_limit, nullptr);
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Writer, AnnouncesTheOutputWhenVerbose)
{
    verbosity = 1;
    out_open("out.tab");
    out_close();
    EXPECT_EQ(recorded_out, "Writing out.tab\n");
}

static std::string repeat(char c, size_t n)
{
    return std::string(n, c);
}

TEST_F(Writer, WritesWholePiecesOfTheBuffer)
{
    // The lengths sit just below and at the buffer size of 2048: 2047 leaves room for the comma,
    // 2046 for CR and LF, 2045 for CR, LF and one more CR. The strings must outlive the scripts,
    // which hold only their c_str() pointers.
    const std::string a2047 = repeat('a', 2047), a2046 = repeat('a', 2046), a2045 = repeat('a', 2045);
    const std::string b2048 = repeat('b', 2048), c5000 = repeat('c', 5000);
    struct Case {
        const char* what;
        Script script;
        std::vector<std::string> pieces;
    };
    // A buffer filled by a comma has to be held back, because a row end may still turn that comma
    // into CR. So 2047 bytes and a comma wait: a row end makes the piece end in CR, while another
    // field sends it out with the comma. A buffer filled by a field's own last byte has nothing
    // left to change and goes out at once. The field of 5000 bytes gives 2048, 2048 and 904 + 2
    // bytes.
    const std::vector<Case> cases = {
        {"a row's comma at byte 2048 becomes CR in place; LF begins the next piece",
         {a2047.c_str(), ROW_END},
         {a2047 + "\r", "\n"}},
        {"a field's last byte fills the buffer: out at once, its comma first in the next piece",
         {b2048.c_str(), "c", ROW_END},
         {b2048, ",c\r\n"}},
        {"the comma of a field fills the buffer and the next field finds it full",
         {a2047.c_str(), "d", ROW_END},
         {a2047 + ",", "d\r\n"}},
        {"LF fills the buffer: written only when the file is closed",
         {a2046.c_str(), ROW_END},
         {a2046 + "\r\n"}},
        {"LF fills the buffer, then the next row begins a new piece",
         {a2046.c_str(), ROW_END, "e", ROW_END},
         {a2046 + "\r\n", "e\r\n"}},
        {"the CR of a row without fields fills the buffer",
         {a2045.c_str(), ROW_END, ROW_END},
         {a2045 + "\r\n\r", "\n"}},
        {"a field longer than two buffers",
         {c5000.c_str(), ROW_END},
         {c5000.substr(0, 2048), c5000.substr(2048, 2048), c5000.substr(4096) + "\r\n"}},
    };
    for (const Case& c : cases) {
        recorded_file_reset();
        EXPECT_EQ(to_file(c.script), c.pieces) << c.what;
    }
}

TEST_F(Writer, CutsManyRowsIntoPiecesOfExactly2048Bytes)
{
    Script script;
    std::string expected;
    std::vector<std::string> fields;
    for (int i = 0; i < 1500; i++)
        fields.push_back(std::to_string(i * 37));
    // Pointers are taken in a second loop, once the vector has stopped growing: a reallocation
    // moves the strings, and short ones carry their characters with them, which would leave
    // earlier c_str() pointers dangling.
    for (int i = 0; i < 1500; i++) {
        script.push_back(fields[static_cast<size_t>(i)].c_str());
        expected += fields[static_cast<size_t>(i)];
        if (i % 3 == 2) {
            script.push_back(ROW_END);
            expected += "\r\n";
        } else {
            expected += ",";
        }
    }
    std::vector<std::string> pieces = to_file(script);
    // The numbers have 7197 digits and the separators take 500 * 4 = 2000 bytes, 9197 in all: four
    // pieces of 2048 and a last one of 1005. The formula needs a total that is no multiple of
    // 2048; a change of the row count or the factor must keep that.
    ASSERT_EQ(pieces.size(), expected.size() / 2048 + 1);
    for (size_t i = 0; i + 1 < pieces.size(); i++)
        EXPECT_EQ(pieces[i].size(), 2048u) << i;
    EXPECT_EQ(pieces.back().size(), expected.size() % 2048);
    EXPECT_EQ(recorded_bytes(), expected);
}

TEST_F(Writer, MemoryTargetEndsWithNulWhenItFits)
{
    // Eight bytes of text and the terminator fill the nine bytes exactly, the largest text that is
    // no overflow.
    EXPECT_EQ(to_memory({"abc", "de", ROW_END}, 9), std::string("abc,de\r\n\0", 9));
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(error_state, 0);
}

// Under keep-going the writer goes on in its scratch buffer; what did fit stays in
// the caller's buffer, cut so that it is still terminated in its last byte.
TEST_F(Writer, MemoryTargetOverflowIsReportedOnceAndKeepsATerminatedText)
{
    struct Case {
        const char* what;
        Script script;
        size_t size;
        std::string bytes;
    };
    // In the first case all 8 bytes of text fit but the terminator does not, so the final LF gives
    // way to it. In the third, "ab\r\n" takes four of the five bytes and the fifth must hold the
    // terminator, so nothing of "cd" remains.
    const std::vector<Case> cases = {
        {"no room for the final NUL", {"abc", "de", ROW_END}, 8, std::string("abc,de\r\0", 8)},
        {"a field runs over", {"abcdef", "g", ROW_END}, 4, std::string("abc\0", 4)},
        {"more rows after the overflow",
         {"ab", ROW_END, "cd", ROW_END, "ef", ROW_END},
         5,
         std::string("ab\r\n\0", 5)},
        {"a buffer of one byte", {"x"}, 1, std::string("\0", 1)},
    };
    keep_going = 1;
    for (const Case& c : cases) {
        recorded_out.clear();
        // The case before left ERROR_RECORDED here; without the reset the check below would pass
        // even if this case recorded nothing.
        error_state = 0;
        EXPECT_EQ(to_memory(c.script, c.size), c.bytes) << c.what;
        EXPECT_EQ(recorded_out, "Too great size of the data\n") << c.what;
        EXPECT_EQ(error_state, ERROR_RECORDED) << c.what;
        EXPECT_EQ(out_pos, nullptr) << c.what;
    }
    EXPECT_EQ(fatal_calls, 0);
}

TEST_F(Writer, MemoryTargetOverflowEndsTheProgramUnderTheDefaultPolicy)
{
    std::string buffer(8, 'z');
    out_begin(buffer.data(), 8);
    run({"abc", "de", ROW_END});
    EXPECT_EQ(buffer, "abc,de\r\n");  // full, and nothing reported until the NUL is due
    EXPECT_EQ(fatal_calls, 0);
    // Closing needs a ninth byte for the terminator, so the overflow surfaces here and not in the
    // row end that filled the buffer. The fatal handler in use counts the call and returns, which
    // lets the checks below run.
    out_close();
    EXPECT_EQ(recorded_out, "Too great size of the data\n");
    EXPECT_EQ(fatal_calls, 1);
}

TEST_F(Writer, MemoryTargetWithNothingWrittenHoldsOneNul)
{
    // The first NUL ends the empty text, the last one is the terminator kept in the buffer's final
    // byte; the four bytes between them stay as they were.
    EXPECT_EQ(to_memory({}, 6), std::string("\0zzzz\0", 6));
}

TEST_F(Writer, ScratchBufferServesWhenNoBufferIsGiven)
{
    EXPECT_EQ(out_begin(nullptr, 1000), out_scratch);
    out_field("x");
    out_close();
    EXPECT_EQ(std::string(out_scratch, 3), std::string("x,\0", 3));

    // Its length is 32, whatever length was passed.
    keep_going = 1;
    out_begin(nullptr, 1000);
    // 31 characters and the comma fill all 32 bytes without an error; the "t" that follows is the
    // first byte without room and brings the report.
    out_field(repeat('s', 31).c_str());
    EXPECT_EQ(recorded_out, "");
    out_field("t");
    EXPECT_EQ(recorded_out, "Too great size of the data\n");
    out_close();
}

// When mem_alloc gives up, the file is written through the 32-byte scratch buffer,
// which is never released.
TEST_F(Writer, FileFallsBackOnTheScratchBufferWithoutMemory)
{
    // Static because a lambda with no capture, as a plain function pointer needs, can still reach
    // it. It is set to zero separately so that a repeated run in the same process counts afresh.
    static int shortages;
    shortages = 0;
    shortage_handler = [] { shortages++; };
    fake_heap.refusals = 1;
    out_open("out.tab");
    EXPECT_EQ(shortages, 1);
    EXPECT_EQ(out_base, out_scratch);
    std::string field = repeat('m', 70);
    run({field.c_str(), ROW_END});
    out_close();
    // 70 bytes are cut at the scratch size: 32, 32, and the remaining 6 with CR and LF.
    EXPECT_EQ(recorded_file.pieces, (std::vector<std::string>{field.substr(0, 32), field.substr(32, 32),
                                                              field.substr(64) + "\r\n"}));
    EXPECT_TRUE(fake_heap.freed.empty());
    EXPECT_EQ(recorded_file.closed, std::vector<int16_t>{RECORDED_HANDLE});
}

TEST_F(Writer, FailedOpenUnderKeepGoingWritesNothingAndStillReleasesTheBuffer)
{
    keep_going = 1;
    recorded_file.open_errno = ENOENT;
    out_open("missing/out.tab");
    EXPECT_EQ(recorded_out, "Can't open missing/out.tab: No such file or directory\n");
    EXPECT_EQ(out_handle, -1);
    char* buffer = out_base;
    // 3000 bytes exceed the buffer of 2048, so the writer has to empty it at least once on the
    // way; with the handle at -1 that must neither reach the file nor add a second message.
    run({repeat('w', 3000).c_str(), ROW_END});
    EXPECT_EQ(out_close(), 0);
    EXPECT_TRUE(recorded_file.pieces.empty());
    EXPECT_TRUE(recorded_file.closed.empty());
    EXPECT_EQ(fake_heap.freed, std::vector<void*>{buffer});
    EXPECT_EQ(recorded_out, "Can't open missing/out.tab: No such file or directory\n");
}

// Opening while open and closing while closed are pairing errors; with a fatal handler
// that returns, each is reported once and the writer goes on in its scratch buffer.
TEST_F(Writer, PairingErrorsAreOpenCloseMismatch)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the actions below cannot capture anything; that is why the
        // buffer they share is static.
        void (*act)();
        int fatal_calls;
    };
    static std::string memory(64, 'z');
    const std::vector<Case> cases = {
        {"out_close while closed", [] { EXPECT_EQ(out_close(), 0); }, 1},
        {"out_begin while open",
         [] {
             out_begin(memory.data(), 64);
             out_begin(memory.data(), 64);
             out_close();
         },
         1},
        {"out_open while open",
         [] {
             out_open("a.tab");
             char* first = out_base;  // dropped by the second open, released here
             out_open("b.tab");
             out_close();
             mem_free(first);
         },
         1},
        {"out_field while closed",
         [] {
             // The stray field is reported and puts the writer to work in its scratch buffer, so
             // the out_close after it counts as paired and the total stays at one report.
             out_field("x");
             out_close();
         },
         1},
        {"out_end_row while closed",
         [] {
             out_end_row();
             out_close();
         },
         1},
        {"a second out_close",
         [] {
             out_begin(memory.data(), 64);
             out_close();
             out_close();
         },
         1},
    };
    for (const Case& c : cases) {
        recorded_out.clear();
        fatal_calls = 0;
        c.act();
        EXPECT_EQ(recorded_out, "Open/close mismatch\n") << c.what;
        EXPECT_EQ(fatal_calls, c.fatal_calls) << c.what;
        EXPECT_EQ(out_pos, nullptr) << c.what;
    }
}

TEST_F(Writer, WritingWhileClosedGoesToTheScratchBuffer)
{
    out_field("x");
    out_end_row();
    // out_base stays null although the bytes go to out_scratch, so a null out_base does not mean
    // that nothing is being written.
    EXPECT_EQ(out_base, nullptr);
    out_close();
    EXPECT_EQ(std::string(out_scratch, 3), std::string("x\r\n", 3));
    EXPECT_EQ(out_scratch[3], '\0');
    EXPECT_EQ(recorded_out, "Open/close mismatch\n");
}

// A disk that fills up: the piece that falls short is reported, and under keep-going
// the rest of the output never reaches the file.
TEST_F(Writer, AFullDiskStopsTheOutputAfterItsReport)
{
    keep_going = 1;
    // The first piece takes 2048 of the 3000 bytes, which leaves 952 for the second. The 7000
    // bytes of the field would have needed further pieces, and none of them may show up.
    recorded_file.room = 3000;
    std::string field = repeat('f', 7000);
    to_file({field.c_str(), ROW_END});
    EXPECT_EQ(recorded_file.pieces,
              (std::vector<std::string>{field.substr(0, 2048), field.substr(2048, 952)}));
    EXPECT_EQ(recorded_out, "Disk full\n");
    EXPECT_EQ(error_state, ERROR_RECORDED);
    EXPECT_EQ(recorded_file.closed, std::vector<int16_t>{RECORDED_HANDLE});
}

TEST_F(Writer, AfterARecordedErrorWritingWhileClosedIsSilent)
{
    // Set before any call, so that the mismatch which out_field would report on a closed writer
    // counts as a consequence of the earlier error and stays silent.
    error_state = ERROR_RECORDED;
    out_field("x");
    out_end_row();
    out_close();
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(fatal_calls, 0);
}

TEST_F(Writer, AfterARecordedErrorTheFileGetsNothing)
{
    out_open("out.tab");
    // Set after opening, so there is a real handle: the 5000 bytes, enough for two full pieces,
    // must be dropped, yet the file must still be closed.
    error_state = ERROR_RECORDED;
    run({repeat('r', 5000).c_str(), ROW_END});
    out_close();
    EXPECT_TRUE(recorded_file.pieces.empty());
    EXPECT_EQ(recorded_file.closed, std::vector<int16_t>{RECORDED_HANDLE});
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Writer, CanBeOpenedAgainAfterClosing)
{
    out_open("one.tab");
    run({"1", ROW_END});
    out_close();
    out_open("two.tab");
    run({"2", ROW_END});
    out_close();
    // Names and pieces of both files gather in one recorder; a byte left over from the first file
    // would show at the start of the second piece.
    EXPECT_EQ(recorded_file.names, (std::vector<std::string>{"one.tab", "two.tab"}));
    EXPECT_EQ(recorded_file.pieces, (std::vector<std::string>{"1\r\n", "2\r\n"}));
    EXPECT_EQ(recorded_out, "");
}
