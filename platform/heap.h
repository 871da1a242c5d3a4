// The heap, the global out-of-memory handler of the standard allocator (the C++
// new-handler, read and never changed; a program without a C++ runtime has none) and
// abnormal termination.
#pragma once

#include <cstddef>

using PlatHandler = void (*)();

void* plat_heap_alloc(size_t size);  // null when the heap has no such block
void plat_heap_free(void* block);  // null is accepted
// Gives back block, a block of held bytes from plat_heap_alloc (null: none), and asks
// for size bytes in its place, as one step. When size is at most held, the answer is
// block itself with its bytes as they were: a heap asked at once for what it has just
// been given back can always hand that back. Otherwise block is freed and the answer
// is a new block, or null when the heap has no such block.
void* plat_heap_again(void* block, size_t held, size_t size);
PlatHandler plat_new_handler();  // the installed handler, or null
[[noreturn]] void plat_abort();
