#include "platform/heap.h"

#include <cstdlib>
#include <new>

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

void* plat_heap_alloc(size_t size)
{
    return std::malloc(size);
}

void plat_heap_free(void* block)
{
    std::free(block);
}

PlatHandler plat_new_handler()
{
    return std::get_new_handler();
}

void plat_abort()
{
    std::abort();
}
