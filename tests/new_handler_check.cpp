// The out-of-memory handler as the programs see it, built as they are: against musl
// they link no C++ runtime, and the platform keeps the registry of std::set_new_handler
// itself. None is installed at the start, the one installed is the one mem_alloc's
// shortage step calls, and it is called again for every new try. Exit code 0 when all
// holds, 1 with the reason on standard error otherwise.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/heap.h"
#include "table/alloc.h"

static int handler_calls;

[[noreturn]] static void fail(const char* why)
{
    std::fprintf(stderr, "new-handler: %s\n", why);
    std::exit(1);
}

// A request above the largest block never succeeds, so the shortage step calls the
// handler for every try; the third call ends the check.
static void ends_at_third_call()
{
    if (++handler_calls == 3)
        std::exit(0);
}

static void other_handler() {}

int main()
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
