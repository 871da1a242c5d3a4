// The heap platform as the programs have it, built as they are: against musl they link
// no C++ runtime, so there is no new-handler, and the platform maps large blocks
// itself, keeps one freed for the next large request and takes small ones from a page
// of its own. Run with the name of a check; exit code 0 when it holds, 1 with the
// reason on standard error otherwise.
//   new-handler  (with a C++ runtime) none is installed at the start; the one
//                installed is the one that mem_alloc's shortage step calls, again for
//                every new try
//   no-handler   (without one) none is read, and mem_alloc's shortage step, finding
//                none, ends the program abnormally
//   blocks       every block holds the bytes asked for, however blocks are freed and
//                asked for again, and no two blocks in use share a byte; a block given
//                back and asked for again with as many bytes or fewer is the same
//                block, unchanged
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/heap.h"
#include "table/alloc.h"

[[noreturn]] static void fail(const char* why)
{
    std::fprintf(stderr, "heap: %s\n", why);
    std::exit(1);
}

#if BATCHKIT_NO_CXX_RUNTIME
// The abnormal termination, caught: the end the check expects.
static void aborted(int)
{
    std::_Exit(0);
}

static void check_no_handler()
{
    if (plat_new_handler() != nullptr)
        fail("a handler is read without a C++ runtime");
    if (std::signal(SIGABRT, aborted) == SIG_ERR)
        fail("SIGABRT cannot be caught");
    shortage_handler = nullptr;
    mem_alloc(MEM_LARGEST + 1);
    fail("mem_alloc came back without a handler");
}
#else
static int handler_calls;

// A request above the largest block never succeeds, so the shortage step calls the
// handler for every try; the third call ends the check.
static void ends_at_third_call()
{
    if (++handler_calls == 3)
        std::exit(0);
}

static void other_handler() {}

static void check_new_handler()
{
    if (plat_new_handler() != nullptr)
        fail("a handler is installed at the start");
    if (std::set_new_handler(other_handler) != nullptr)
        fail("the first installation reports an earlier handler");
    if (std::set_new_handler(ends_at_third_call) != other_handler)
        fail("the second installation does not report the first handler");
    if (plat_new_handler() != ends_at_third_call || std::get_new_handler() != ends_at_third_call)
        fail("the installed handler is not the one read");
    shortage_handler = nullptr;
    mem_alloc(MEM_LARGEST + 1);
    fail(handler_calls == 0 ? "the shortage step did not call the handler" : "mem_alloc gave up");
}
#endif

struct Block {
    char* bytes;
    size_t size;
    char fill;
};

static Block filled(size_t size, char fill)
{
    char* bytes = static_cast<char*>(plat_heap_alloc(size));
    if (bytes == nullptr)
        fail("the heap refused a block");
    std::memset(bytes, fill, size);
    return {bytes, size, fill};
}

static void check_intact(const Block& block)
{
    for (size_t i = 0; i < block.size; i++)
        if (block.bytes[block.size - 1 - i] != block.fill)
            fail("a block in use was overwritten");
}

// Small blocks, more than one page holds, freed out of the order taken and asked for
// again, with large ones between them.
static void check_small_blocks()
{
    Block small[6];
    for (int k = 0; k < 6; k++)
        small[k] = filled(1000 + 16 * static_cast<size_t>(k), static_cast<char>('A' + k));
    Block large = filled(65527, 'L');
    const int freed[] = {2, 5, 0};
    for (int k : freed)
        plat_heap_free(small[k].bytes);
    for (int k : freed)
        small[k] = filled(2048, static_cast<char>('a' + k));
    for (const Block& block : small)
        check_intact(block);
    check_intact(large);
    for (const Block& block : small)
        plat_heap_free(block.bytes);
    plat_heap_free(large.bytes);
}

// Two tables in use, as colmerge2 holds them, and a third block asked for and freed
// again, larger and smaller than the one freed before, then kept in use.
static void check_blocks()
{
    Block first = filled(65527, 'a');
    Block kept = filled(65527, 'b');
    const size_t sizes[] = {65527, 65527, 20000, 65527, 40000, 16384, 16383, 70000, 100, 65527, 30000};
    char fill = 'c';
    for (size_t size : sizes) {
        Block block = filled(size, fill++);
        check_intact(first);
        check_intact(kept);
        check_intact(block);
        plat_heap_free(block.bytes);
    }
    Block again = filled(65527, 'r');
    const size_t again_sizes[] = {65527, 100, 65527};
    for (size_t size : again_sizes) {
        if (plat_heap_again(again.bytes, again.size, size) != again.bytes)
            fail("a block asked for again is another one");
        check_intact(again);
    }
    Block larger = {static_cast<char*>(plat_heap_again(again.bytes, again.size, 70000)), 70000, 's'};
    if (larger.bytes == nullptr)
        fail("the heap refused a larger block in place of one given back");
    std::memset(larger.bytes, larger.fill, larger.size);
    check_intact(first);
    check_intact(kept);
    check_intact(larger);
    plat_heap_free(larger.bytes);
    Block more[3] = {filled(65527, 'x'), filled(40000, 'y'), filled(65527, 'z')};
    for (const Block& block : more)
        check_intact(block);
    check_intact(first);
    check_intact(kept);
    for (const Block& block : more)
        plat_heap_free(block.bytes);
    plat_heap_free(kept.bytes);
    plat_heap_free(first.bytes);
    check_small_blocks();
}

int main(int count, char** args)
{
#if BATCHKIT_NO_CXX_RUNTIME
    if (count == 2 && std::strcmp(args[1], "no-handler") == 0)
        check_no_handler();
#else
    if (count == 2 && std::strcmp(args[1], "new-handler") == 0)
        check_new_handler();
#endif
    else if (count == 2 && std::strcmp(args[1], "blocks") == 0)
        check_blocks();
    else
        fail("usage: heap_check new-handler|no-handler|blocks");
    return 0;
}
