// Allocation for the table library: zero-filled blocks that never fail silently. A
// request above 65527 bytes is refused before the heap is asked; a shortage goes to
// shortage_handler, whose default reports it through msg_fatal.
#pragma once

#include <cstdint>

using ShortageHandler = void (*)();

extern ShortageHandler shortage_handler;  // initially report_shortage
extern uint16_t failed_size;  // size of the request that failed last

inline constexpr uint16_t MEM_LARGEST = 65527;

void* mem_alloc(uint16_t size);
void mem_free(void* block);
void report_shortage();
