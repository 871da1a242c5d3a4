// A substitute for the platform's heap that refuses requests when a test says so,
// hands out blocks full of old garbage, records what was freed, and turns the
// platform's abnormal termination into an exception that the test catches.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/heap.h"

struct HeapAbort {};  // thrown by plat_abort

struct FakeHeap {
    int refusals = 0;  // requests still to refuse; -1: refuse every request
    int requests = 0;
    size_t last_size = 0;
    void* last_block = nullptr;  // what the last request was given
    PlatHandler new_handler = nullptr;  // what plat_new_handler reports
    std::vector<void*> freed;
};

extern FakeHeap fake_heap;

void fake_heap_reset();
