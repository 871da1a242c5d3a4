#include "table/cursor.h"

#include <cstring>

#include "console/console.h"
#include "platform/heap.h"
#include "table/loader.h"

namespace {
// empty_table with its text behind it: the start mark followed at once by the end mark.
struct EmptyBlock {
    Table head;
    char text[3];
};
}  // namespace

static EmptyBlock empty_block = {{0, 0, 0}, {'\0', '\n', TABLE_END_MARK}};

Table* table_current = nullptr;
char* table_cursor = nullptr;
Table& empty_table = empty_block.head;

// A bound for the search of the next LF, which always stands within the text and
// stops the search long before: no parsed text is longer.
inline constexpr size_t TEXT_REACH = TABLE_LARGEST_FILE + TABLE_BLOCK_EXTRA;

static void mismatch()
{
    msg_fatal(MSG_LINE, "Open/close mismatch");
}

Table* table_select(Table* table)
{
    if (table_current != nullptr)
        mismatch();
    table_current = table != nullptr ? table : &empty_table;
    table_cursor = table_text(table_current);
    return table;
}

Table* table_select_at(Table* table, char* place)
{
    table_select(table);
    if (place != nullptr)
        table_cursor = place;
    return table;
}

char* table_place()
{
    return table_cursor;
}

int16_t table_open(const char* name)
{
    Table* table = table_load(name);
    table_select(table);
    if (table == nullptr)
        return -1;
    table_current->owned = 1;
    return 0;
}

void table_close()
{
    if (table_current == nullptr)
        mismatch();
    else if (table_current->owned != 0)
        plat_heap_free(table_current);
    table_cursor = nullptr;
    table_current = nullptr;
}

int16_t table_next_row()
{
    if (table_cursor == nullptr)
        return 0;  // no table current: reads as empty_table
    // Rows are often only a few bytes long, and then looking at the next bytes directly
    // is cheaper than a call: colmerge takes this step once per row of file 2 for every
    // row of file 1. An LF always comes before the end mark, so no byte past it is read.
    char* lf = table_cursor + 1;
    for (int near = 0; near < 4 && *lf != '\n'; near++)
        lf++;
    if (*lf != '\n')
        lf = static_cast<char*>(std::memchr(lf, '\n', TEXT_REACH));
    if (lf[1] == TABLE_END_MARK) {
        table_cursor = lf - 1;
        return 0;
    }
    table_cursor = lf + 1;
    return 1;
}

char* table_next_field()
{
    if (table_cursor == nullptr)
        return empty_block.text;  // no table current: reads as empty_table
    char* field = table_cursor;
    // Most fields are short, and then looking at the first bytes is cheaper than a call
    // of strlen; no byte past the field's NUL is read.
    char* after = field;
    for (int near = 0; near < 4 && *after != '\0'; near++)
        after++;
    if (*after != '\0')
        after += std::strlen(after);
    after++;
    if (*after == '\r')
        after += 2;  // a quoted field: past the CR and the separator's NUL
    table_cursor = *after == '\n' ? after - 1 : after;
    return field;
}
