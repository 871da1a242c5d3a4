// colmerge2 reads file 2 afresh for every row of file 1 and mostly finds the bytes it
// read for the row before. Then the parse of those bytes serves again, and the cursor
// goes on from where it stood, instead of a new parse and a walk from the start. A
// file of its own, so that only the tool that reads a file again carries the copies
// of the bytes.
#include <cstddef>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/heap.h"
#include "table/cursor.h"
#include "table/file_access.h"

// The bytes as read, before a parse changed them: those of the kept parse, and room
// for the next read. The two change places when a read brings other bytes. The kernel
// copies a read of many pages faster into a buffer aligned like these than into the
// table block, whose text stands 8 bytes past a 16-byte boundary.
alignas(64) static char bytes_one[TABLE_LARGEST_FILE];
alignas(64) static char bytes_two[TABLE_LARGEST_FILE];

static Table* kept_table = nullptr;  // the parse of kept_bytes, owned here; null: none
static char* kept_bytes = bytes_one;
static uint16_t kept_size = 0;
static uint16_t kept_tail = 0;  // the tail_column it was parsed with
static char* fresh_bytes = bytes_two;
static bool kept_again = false;  // the last load found the kept bytes once more

// Whether two of those buffers hold the same bytes, 64 a step where the processor has
// SSE2. The C library's memcmp may go byte by byte, as musl's does, and colmerge2
// compares up to 64 KiB for every row of file 1.
static bool same_bytes(const char* one, const char* two, size_t size)
{
    size_t at = 0;
#if defined(__SSE2__)
    for (; at + 64 <= size; at += 64) {
        __m128i same = _mm_set1_epi8(-1);
        for (size_t part = 0; part < 64; part += 16) {
            __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(one + at + part));
            __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(two + at + part));
            same = _mm_and_si128(same, _mm_cmpeq_epi8(a, b));
        }
        if (_mm_movemask_epi8(same) != 0xFFFF)
            return false;
    }
#endif
    return std::memcmp(one + at, two + at, size - at) == 0;
}

// The last step of the load: the kept parse in place of the block when the bytes read
// are the same, else the bytes parsed in the block, which is kept from then on.
static Table* read_or_keep(Table* block, int16_t handle, uint16_t length)
{
    uint16_t size = file_read(handle, fresh_bytes, length);
    if (kept_table != nullptr && size == kept_size && tail_column == kept_tail &&
        same_bytes(fresh_bytes, kept_bytes, size)) {
        plat_heap_free(block);
        kept_again = true;
        return kept_table;
    }
    std::memcpy(table_text(block) + 2, fresh_bytes, size);
    std::swap(kept_bytes, fresh_bytes);
    kept_size = size;
    kept_tail = tail_column;
    table_parse(block, size);
    plat_heap_free(kept_table);
    kept_table = block;
    return block;
}

int16_t table_reopen(const char* name, char* place)
{
    kept_again = false;
    Table* table = table_load_with(name, read_or_keep);
    if (table == nullptr)
        table_reopen_end();  // what was kept no longer stands for the file
    table_select_at(table, kept_again ? place : nullptr);
    if (table == nullptr)
        return -1;
    return kept_again ? 1 : 0;
}

void table_reopen_end()
{
    plat_heap_free(kept_table);
    kept_table = nullptr;
    kept_size = 0;
}
