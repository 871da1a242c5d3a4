// For the unit tests of the cursor and of what walks it, linked with the recording heap
// and output of tests/fakes: tables parsed from bytes, the blocks given back, and the
// library's state as a program starts with it.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "table/cursor.h"
#include "table/loader.h"
#include "tests/fakes/failing_heap.h"
#include "tests/fakes/recording_out.h"

// A table block parsed from bytes, as the loader leaves it; the caller frees it.
inline Table* parsed(const std::string& bytes)
{
    Table* table = static_cast<Table*>(plat_heap_alloc(bytes.size() + TABLE_BLOCK_EXTRA));
    std::memcpy(table_text(table) + 2, bytes.data(), bytes.size());
    table_parse(table, static_cast<uint16_t>(bytes.size()));
    return table;
}

inline bool was_freed(Table* table)
{
    return std::find(fake_heap.freed.begin(), fake_heap.freed.end(), table) != fake_heap.freed.end();
}

// The console, the heap's records and both slots of the cursor as at a program's start.
inline void table_state_restart()
{
    console_restart();
    fake_heap_reset();
    table_current = nullptr;
    table_cursor = nullptr;
    parked_table = nullptr;
    parked_cursor = nullptr;
}
