#include "platform/heap.h"

#include <cstdlib>
#include <new>
#if BATCHKIT_MUSL
#include <malloc.h>
#endif

#if BATCHKIT_NO_CXX_RUNTIME
// Programs linked without a C++ runtime (against musl) have no one to keep the
// new-handler that <new> declares, so its registry is kept here; nothing else of the
// runtime is used. Nothing in the programs installs a handler, so, as with the C++
// runtime, it reads null unless someone calls std::set_new_handler.
static std::new_handler installed_new_handler;

std::new_handler std::set_new_handler(std::new_handler handler) noexcept
{
    std::new_handler previous = installed_new_handler;
    installed_new_handler = handler;
    return previous;
}

std::new_handler std::get_new_handler() noexcept
{
    return installed_new_handler;
}
#endif

#if BATCHKIT_MUSL
// musl maps a block of a table's size afresh for each request, and unmaps it when it is
// freed while two others of its size are in use. colmerge2 holds two tables and asks
// for a third block and frees it again for every row of file 1: two system calls and
// a page fault a row. The last large block freed is kept for the next large request.
inline constexpr size_t LARGE_BLOCK = 16384;
static void* spare_block;
static size_t spare_size;

static void* take_spare(size_t size)
{
    if (spare_block == nullptr || size < LARGE_BLOCK || size > spare_size)
        return nullptr;
    void* block = spare_block;
    spare_block = nullptr;
    return block;
}

static bool keep_as_spare(void* block)
{
    size_t size = block != nullptr && spare_block == nullptr ? malloc_usable_size(block) : 0;
    if (size < LARGE_BLOCK)
        return false;
    spare_block = block;
    spare_size = size;
    return true;
}
#endif

void* plat_heap_alloc(size_t size)
{
#if BATCHKIT_MUSL
    if (void* block = take_spare(size))
        return block;
#endif
    return std::malloc(size);
}

void plat_heap_free(void* block)
{
#if BATCHKIT_MUSL
    if (keep_as_spare(block))
        return;
#endif
    std::free(block);
}

void* plat_heap_again(void* block, size_t held, size_t size)
{
    if (block != nullptr && size <= held)
        return block;
    plat_heap_free(block);
    return plat_heap_alloc(size);
}

PlatHandler plat_new_handler()
{
    return std::get_new_handler();
}

void plat_abort()
{
    std::abort();
}
