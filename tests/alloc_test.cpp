// Allocation over a heap that hands out dirty blocks and refuses when told to.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "platform/file.h"
#include "table/alloc.h"
#include "tests/fakes/failing_heap.h"
#include "tests/fakes/recording_out.h"

static int new_handler_calls;
static void counting_new_handler()
{
    new_handler_calls++;
}

static int custom_calls;
static void custom_shortage()
{
    custom_calls++;
}

// The handlers and the fake heap are globals that the tests change, so SetUp starts from
// report_shortage and a reset heap, and TearDown puts the handlers back for whatever runs next in
// the same program.
class Alloc : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        new_handler_calls = custom_calls = 0;
        shortage_handler = report_shortage;
        failed_size = 0;
        fake_heap_reset();
    }
    void TearDown() override
    {
        fatal_exit = msg_exit_fatal;
        shortage_handler = report_shortage;
    }
};

// Used on the whole size asked of the heap, so one byte of the heap's fill left at the end of a
// block is found too.
static bool all_zero(const void* block, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

TEST_F(Alloc, BlocksComeZeroFilledInTheSizeAsked)
{
    struct Case {
        uint16_t size;
        size_t asked;
    };
    // Size 0 still asks the heap for 1 byte, so even an empty request gets a block of its own.
    // MEM_LARGEST, 65527, is the largest size that goes through.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2048, 2048}, Case{MEM_LARGEST, 65527}}) {
        fake_heap_reset();
        // A stale error is planted first; otherwise the check for 0 below would pass even if
        // mem_alloc left errno alone.
        plat_set_errno(EIO);
        void* block = mem_alloc(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(fake_heap.requests, 1);
        EXPECT_EQ(fake_heap.last_size, c.asked);
        EXPECT_TRUE(all_zero(block, c.asked)) << c.size;  // the heap's blocks held 0xA5
        EXPECT_EQ(plat_errno(), 0);
        mem_free(block);
    }
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Alloc, ShortagesAreReportedThroughTheFatalMessage)
{
    struct Case {
        uint16_t size;
        int refusals;
        const char* message;
        int heap_requests;
    };
    // 65528 is one above MEM_LARGEST: such sizes are turned down before the heap is asked, hence 0
    // requests. The others reach the heap once and are refused there.
    const Case cases[] = {
        {65528, 0, "Too great size of the data\n", 0},
        {65535, 0, "Too great size of the data\n", 0},
        {100, 1, "Out of memory\n", 1},
        {0, 1, "Out of memory\n", 1},
        {MEM_LARGEST, 1, "Out of memory\n", 1},
    };
    for (const Case& c : cases) {
        // Run by hand for each case, because the output, the fatal calls and the heap requests are
        // checked as counts from a clean start.
        SetUp();
        fake_heap.refusals = c.refusals;
        EXPECT_EQ(mem_alloc(c.size), nullptr);
        EXPECT_EQ(recorded_out, c.message) << c.size;
        EXPECT_EQ(fatal_calls, 1);
        EXPECT_EQ(fake_heap.requests, c.heap_requests);
        // failed_size holds the size after 0 was raised to 1, and it is set for the oversized
        // requests as well.
        EXPECT_EQ(failed_size, c.size == 0 ? 1 : c.size);
    }
}

TEST_F(Alloc, AReplacedShortageHandlerIsCalledOnceAndGivesUp)
{
    shortage_handler = custom_shortage;
    fake_heap.refusals = -1;
    // Installed only to show that it stays unused: a shortage handler, when set, goes first and
    // the heap is not asked again.
    fake_heap.new_handler = counting_new_handler;
    EXPECT_EQ(mem_alloc(10), nullptr);
    EXPECT_EQ(custom_calls, 1);
    EXPECT_EQ(new_handler_calls, 0);
    EXPECT_EQ(fake_heap.requests, 1);
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Alloc, WithoutShortageHandlerTheNewHandlerRunsUntilTheHeapGives)
{
    shortage_handler = nullptr;
    fake_heap.new_handler = counting_new_handler;
    // Three refusals mean three handler calls, and the fourth request succeeds. failed_size keeps
    // the 500 of the refused requests even though a block came in the end.
    fake_heap.refusals = 3;
    void* block = mem_alloc(500);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(new_handler_calls, 3);
    EXPECT_EQ(fake_heap.requests, 4);
    EXPECT_EQ(fake_heap.last_size, 500u);
    EXPECT_EQ(failed_size, 500);
    EXPECT_TRUE(all_zero(block, 500));
    EXPECT_EQ(recorded_out, "");
    mem_free(block);
}

TEST_F(Alloc, WithNeitherHandlerTheProgramAborts)
{
    shortage_handler = nullptr;
    fake_heap.refusals = -1;
    EXPECT_THROW(mem_alloc(500), HeapAbort);
    EXPECT_EQ(failed_size, 500);
    EXPECT_EQ(recorded_out, "");
}

TEST_F(Alloc, FreeingNullDoesNothing)
{
    mem_free(nullptr);
    EXPECT_TRUE(fake_heap.freed.empty());
    EXPECT_EQ(recorded_out, "");
    // A real block is freed as well, to show that the fake heap does record frees, so the empty
    // list above means something.
    void* block = mem_alloc(8);
    mem_free(block);
    ASSERT_EQ(fake_heap.freed.size(), 1u);
    EXPECT_EQ(fake_heap.freed[0], block);
}
