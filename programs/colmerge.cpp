// colmerge: writes, row by row, column 2 of table file 1 beside column 1 of table
// file 2. Both inputs are loaded, and their files closed, before the output is
// created; file 2 stays loaded and is walked from its start again for every row.
#include <cstdint>

#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "table/alloc.h"
#include "table/cursor.h"
#include "table/loader.h"
#include "table/writer.h"

static constexpr OwnText usage = "Чтение информации из 2 файлов одновременно: \n"
                                 "в выходной табличный файл надо записать \n"
                                 "второй столбец из 1 входного табличного файла и \n"
                                 "первый столбец из 2 входного табличного файла \n"
                                 "Параметры: вхф1 вхф2 выхф \n"_cp866;

int main(int argc, char** argv)
{
    Args args = frame_args(argc, argv);
    frame_switches(&args);
    if (!frame_need(args, 3, usage))
        return 2;
    table_open(args.text[1]);
    Table* second = table_load(args.text[2]);
    out_open(args.text[3]);
    int16_t i = 0;
    while (table_next_row()) {
        i++;
        table_next_field();
        out_field(table_next_field());
        table_swap();
        table_select(second);
        // Past its last row the cursor stays put, so the walk may stop there.
        for (int16_t k = 0; k < i && table_next_row(); k++) {
        }
        out_field(table_next_field());
        out_end_row();
        table_close();
        table_swap();
    }
    out_close();
    mem_free(second);
    table_close();
    return 0;
}
