#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#if BATCHKIT_MUSL
#include <sys/mman.h>
#endif

#if BATCHKIT_MUSL
// Against musl the programs take their blocks mostly past musl's allocator, which
// would spend system calls and page faults on them: it sets up its own records (two
// brk calls, a mapping and its page) at the first request, maps a block of a table's
// size afresh for each request and a group of blocks for the first small one of each
// size, and unmaps each of them again when it is freed. System calls that change the
// mappings cost microseconds each here, about what colcopy spends on a table.
//
// A large block (a table's) is mapped on its own, and the last one freed is kept for
// the next large request instead of being unmapped: colcopy frees its table before it
// ends, colmerge2 gives file 2's block back when the file grows.
inline constexpr size_t LARGE_BLOCK = 16384;
inline constexpr int MAPPED = 8;  // large blocks at once; beyond them musl's allocator serves

namespace {
struct Mapped {
    void* block;  // null: a free place
    size_t size;
};
}  // namespace

static Mapped mapped[MAPPED];
static Mapped* spare;  // the large block kept, or null

static void* map_large(size_t size)
{
    if (spare != nullptr && size <= spare->size) {
        void* block = spare->block;
        spare = nullptr;
        return block;
    }
    for (Mapped& m : mapped) {
        if (m.block != nullptr)
            continue;
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return nullptr;
        m = {block, size};
        return block;
    }
    return std::malloc(size);
}

static bool unmap_large(void* block)
{
    for (Mapped& m : mapped) {
        if (m.block != block || &m == spare)
            continue;
        if (spare == nullptr) {
            spare = &m;
        } else {
            munmap(m.block, m.size);
            m = {nullptr, 0};
        }
        return true;
    }
    return false;
}

// A small block (the table writer's buffer, a small table) comes first from one page
// of the program's own, one after the other; the last one taken goes back to it when
// freed, any other stays taken.
inline constexpr size_t SMALL_ROOM = 4096;
alignas(16) static char small_room[SMALL_ROOM];
static size_t small_used;  // the bytes of small_room taken so far
static size_t small_last;  // where the last block taken starts

static void* take_small(size_t size)
{
    size_t rounded = (size + 15) & ~size_t{15};
    if (size == 0 || rounded > SMALL_ROOM - small_used)
        return std::malloc(size);
    small_last = small_used;
    small_used += rounded;
    return small_room + small_last;
}

static bool give_small(void* block)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(small_room);
    if (at >= SMALL_ROOM)
        return false;  // not from small_room: below it too, as the difference wraps
    if (at == small_last && small_last < small_used) {
        small_used = small_last;
        small_last = small_used;  // no block to give back before another is taken
    }
    return true;
}
#endif

void* plat_heap_alloc(size_t size)
{
#if BATCHKIT_MUSL
    return size >= LARGE_BLOCK ? map_large(size) : take_small(size);
#else
    return std::malloc(size);
#endif
}

void plat_heap_free(void* block)
{
#if BATCHKIT_MUSL
    if (block == nullptr || give_small(block) || unmap_large(block))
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
#if BATCHKIT_NO_CXX_RUNTIME
    // Without a C++ runtime there is no new-handler: the registry that
    // std::set_new_handler fills is the runtime's, and no allocator calls one.
    return nullptr;
#else
    return std::get_new_handler();
#endif
}

void plat_abort()
{
    std::abort();
}
