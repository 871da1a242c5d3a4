/*
 * Turns a file into a parsed table: open, measure, check the size, get a block, read the text in
 * behind the two-byte start mark, parse it in place, close. Getting the block and filling it are
 * function pointers, so a caller can replace them and keep the rest. tail_column must be set anew
 * before each load.
 */
#include "table/loader.h"

#include "console/console.h"
#include "platform/heap.h"
#include "table/file_access.h"
#include "table/parse/parse.h"

uint16_t tail_column = 0;

uint16_t table_parse(Table* table, uint16_t size)
{
    table->owned = 0;
    ParseCounts s = parse_text(table_text(table), size, tail_column);
    table->rows = s.rows;
    table->widest = s.widest;
    tail_column = 0;
    return s.widest;
}

static Table* read_and_parse(Table* block, int16_t handle, uint16_t length)
{
    // The text ends at the bytes that the read filled, even when it fell short.
    table_parse(block, file_read(handle, table_text(block) + 2, length));
    return block;
}

// Straight from the heap, uncleared: a shortage here is a failed load.
static Table* new_block(uint32_t size)
{
    return static_cast<Table*>(plat_heap_alloc(size));
}

Table* table_load(const char* name)
{
    return table_load_with(name, {new_block, read_and_parse});
}

Table* table_load_with(const char* name, const TableSteps& steps)
{
    int16_t handle = file_open(name, FILE_MODE_READ);
    if (handle < 0) {
        tail_column = 0;
        return nullptr;
    }
    uint32_t length = static_cast<uint32_t>(file_length(handle));
    Table* table = nullptr;
    if (length > TABLE_LARGEST_FILE) {
        msg_error(MSG_FAILURE, "Can't open", name, "Too great size of the data");
    } else {
        // A file of 100 bytes asks for 111: 6 for the head, 2 for the start mark, 100 of text and
        // 3 of room.
        table = steps.block(length + TABLE_BLOCK_EXTRA);
        if (table == nullptr) {
            msg_error(MSG_FAILURE, "Can't open", name, "Out of memory");
        } else {
            table = steps.fill(table, handle, static_cast<uint16_t>(length));
        }
    }
    file_close(handle);
    // table_parse resets this itself, but a file too large or a missing block never gets that far.
    tail_column = 0;
    return table;
}
