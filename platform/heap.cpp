#include "platform/heap.h"

#include <cstdlib>
#include <new>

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
