// A platform for whole programs in which one call, chosen by the environment, fails:
// the faults that real files and a real heap do not produce at will. BATCHKIT_FAULT
// holds "KIND N NUMBER": the N-th call of that kind fails with that error number, in
// the system's own numbering, where KIND is open, read, write, close or length;
// "heap N" refuses the N-th heap request.
// Every other call goes to the real file platform, which is built a second time with
// its calls renamed real_plat_open and so on, and to the standard allocator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/file.h"
#include "platform/heap.h"
#include "tests/fakes/real_file.h"

namespace {
enum Kind { OPEN, READ, WRITE, CLOSE, LENGTH, HEAP, KINDS };

struct Fault {
    Kind kind = KINDS;  // KINDS: no fault chosen
    long call = 0;  // the number of the call that fails, from 1
    int number = 0;  // its error number
};
}  // namespace

static const char* const kind_names[KINDS] = {"open", "read", "write", "close", "length", "heap"};
static long calls[KINDS];

static Fault chosen_fault()
{
    Fault fault;
    const char* text = std::getenv("BATCHKIT_FAULT");
    if (text == nullptr)
        return fault;
    for (int k = 0; k < KINDS; k++) {
        size_t length = std::strlen(kind_names[k]);
        if (std::strncmp(text, kind_names[k], length) == 0 && text[length] == ' ') {
            char* end;
            fault.call = std::strtol(text + length, &end, 10);
            fault.number = static_cast<int>(std::strtol(end, nullptr, 10));
            fault.kind = static_cast<Kind>(k);
        }
    }
    return fault;
}

// Counts a call of this kind; true when it is the one that fails, with its number set.
static bool fails(Kind kind)
{
    static const Fault fault = chosen_fault();
    if (++calls[kind] != fault.call || kind != fault.kind)
        return false;
    plat_set_errno(fault.number);
    return true;
}

int16_t plat_open(const char* name, int mode, int permission)
{
    return fails(OPEN) ? -1 : real_plat_open(name, mode, permission);
}

int32_t plat_read(int16_t handle, void* buffer, uint16_t count)
{
    return fails(READ) ? -1 : real_plat_read(handle, buffer, count);
}

int32_t plat_write(int16_t handle, const void* buffer, uint16_t count)
{
    return fails(WRITE) ? -1 : real_plat_write(handle, buffer, count);
}

int32_t plat_close(int16_t handle)
{
    // The handle is closed all the same, as a failing close on Linux leaves it.
    int32_t result = real_plat_close(handle);
    return fails(CLOSE) ? -1 : result;
}

int64_t plat_length(int16_t handle)
{
    return fails(LENGTH) ? -1 : real_plat_length(handle);
}

void* plat_heap_alloc(size_t size)
{
    return fails(HEAP) ? nullptr : std::malloc(size);
}

void plat_heap_free(void* block)
{
    std::free(block);
}

// A heap request like any other: the chosen one fails, whatever block it would reuse.
void* plat_heap_again(void* block, size_t held, size_t size)
{
    if (block == nullptr || size > held) {
        std::free(block);
        return plat_heap_alloc(size);
    }
    if (!fails(HEAP))
        return block;
    std::free(block);
    return nullptr;
}

PlatHandler plat_new_handler()
{
    return std::get_new_handler();
}

void plat_abort()
{
    std::abort();
}
