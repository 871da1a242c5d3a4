#include "tests/fakes/failing_heap.h"

#include <cstdlib>
#include <cstring>

FakeHeap fake_heap;

void fake_heap_reset()
{
    fake_heap = FakeHeap{};
}

void* plat_heap_alloc(size_t size)
{
    fake_heap.requests++;
    fake_heap.last_size = size;
    if (fake_heap.refusals != 0) {
        if (fake_heap.refusals > 0)
            fake_heap.refusals--;
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block != nullptr)
        std::memset(block, 0xA5, size);  // as a heap that had used this memory before
    fake_heap.last_block = block;
    return block;
}

void plat_heap_free(void* block)
{
    if (block != nullptr)
        fake_heap.freed.push_back(block);
    std::free(block);
}

// A request as any other, refused or met in the same way, but met by the block given
// back when that holds the bytes asked for, as the real heap meets it.
void* plat_heap_again(void* block, size_t held, size_t size)
{
    if (block != nullptr && size <= held && fake_heap.refusals == 0) {
        fake_heap.requests++;
        fake_heap.last_size = size;
        return block;
    }
    plat_heap_free(block);
    return plat_heap_alloc(size);
}

PlatHandler plat_new_handler()
{
    return fake_heap.new_handler;
}

void plat_abort()
{
    throw HeapAbort{};
}
