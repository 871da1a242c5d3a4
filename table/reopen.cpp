// colmerge2 reads file 2 afresh for every row of file 1 and mostly finds the bytes it
// read for the row before. Then the parse of those bytes serves again, and the cursor
// goes on from where it stood, instead of a new parse and a walk from the start. A
// file of its own, so that only the tool that reads a file again carries the copies
// of the bytes.
//
// Each load still asks the heap for its table block where table_load would, so that
// a shortage is reported where it would be: the block asked for takes the place of
// the kept one, which table_load's caller would have freed by then. A heap that gets
// a block back and is asked at once for as many bytes can give that same block, so
// the kept parse is lost only when the heap has other bytes to give: a larger file,
// or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/heap.h"
#include "table/cursor.h"
#include "table/file_access.h"
#include "table/loader.h"
#include "table/parse/same_bytes.h"

// Room for the bytes of the largest file, in steps of 64 bytes.
inline constexpr size_t COPY_SIZE = 65536;
static_assert(COPY_SIZE >= TABLE_LARGEST_FILE && COPY_SIZE % 64 == 0);

// The bytes as read, before a parse changed them: those of the kept parse, and room
// for the next read. The two change places when a read brings other bytes. Both sit
// in one heap block, taken at the first load, 64-byte aligned: the kernel copies a read
// of many pages faster there than into the table block, whose text stands 8 bytes past
// a 16-byte boundary.
static void* copies = nullptr;  // the heap block; null before the first load
static char* kept_bytes = nullptr;
static char* fresh_bytes = nullptr;

static Table* kept_table = nullptr;  // the parse of kept_bytes, owned here; null: none
static uint32_t kept_held = 0;  // the size of its block
static uint16_t kept_size = 0;
static uint16_t kept_tail = 0;  // the tail_column it was parsed with
static bool kept_again = false;  // the last load found the kept bytes once more

static bool take_copies()
{
    if (copies != nullptr)
        return true;
    copies = plat_heap_alloc(2 * COPY_SIZE + 63);
    if (copies == nullptr)
        return false;
    uintptr_t start = (reinterpret_cast<uintptr_t>(copies) + 63) & ~uintptr_t{63};
    kept_bytes = static_cast<char*>(copies) + (start - reinterpret_cast<uintptr_t>(copies));
    fresh_bytes = kept_bytes + COPY_SIZE;
    return true;
}

// The block step of the load: the copies at the first load, then the table block in
// place of the kept one. A shortage of either is the load's "Out of memory".
static Table* block_again(uint32_t size)
{
    if (!take_copies())
        return nullptr;
    // Whether the heap gives the kept block back is told by the sizes, not by the
    // address: a block freed and taken anew may stand where the kept one stood, without
    // its bytes.
    bool in_place = kept_table != nullptr && size <= kept_held;
    Table* block = static_cast<Table*>(plat_heap_again(kept_table, kept_held, size));
    if (block == nullptr || !in_place) {  // the kept one went back to the heap
        kept_table = nullptr;
        kept_held = block != nullptr ? size : 0;
    }
    return block;
}

// The last step of the load: the kept parse when the bytes read are the same, else the
// bytes parsed in the block, which is kept from then on.
static Table* read_or_keep(Table* block, int16_t handle, uint16_t length)
{
    uint16_t size = file_read(handle, fresh_bytes, length);
    if (block == kept_table && size == kept_size && tail_column == kept_tail &&
        same_bytes(fresh_bytes, kept_bytes, size)) {
        kept_again = true;
        return block;
    }
    std::memcpy(table_text(block) + 2, fresh_bytes, size);
    std::swap(kept_bytes, fresh_bytes);
    kept_size = size;
    kept_tail = tail_column;
    table_parse(block, size);
    kept_table = block;
    return block;
}

int16_t table_reopen(const char* name, char* place)
{
    kept_again = false;
    Table* table = table_load_with(name, {block_again, read_or_keep});
    if (table == nullptr) {  // what was kept no longer stands for the file
        plat_heap_free(kept_table);
        kept_table = nullptr;
        kept_held = 0;
    }
    table_select_at(table, kept_again ? place : nullptr);
    if (table == nullptr)
        return -1;
    return kept_again ? 1 : 0;
}

void table_reopen_end()
{
    plat_heap_free(kept_table);
    kept_table = nullptr;
    kept_held = 0;
    plat_heap_free(copies);
    copies = nullptr;
}
