// The heap, the global out-of-memory handler of the standard allocator (the C++
// new-handler, read and never changed; a program without a C++ runtime has none) and
// abnormal termination.
#pragma once

#include <cstddef>

using PlatHandler = void (*)();

void* plat_heap_alloc(size_t size);  // null when the heap has no such block
void plat_heap_free(void* block);  // null is accepted
PlatHandler plat_new_handler();  // the installed handler, or null
[[noreturn]] void plat_abort();
