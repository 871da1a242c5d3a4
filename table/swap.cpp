// The parked slot lives apart from the cursor so that a tool that walks one table
// only does not carry it.
#include "table/cursor.h"

Table* parked_table = nullptr;
char* parked_cursor = nullptr;

void table_swap()
{
    Table* table = table_current;
    char* cursor = table_cursor;
    table_current = parked_table;
    table_cursor = parked_cursor;
    parked_table = table;
    parked_cursor = cursor;
}
