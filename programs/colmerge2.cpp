// colmerge2: writes, row by row, column 2 of table file 1 beside column 1 of table
// file 2, as colmerge does, but reads file 2 afresh from disk for every row of file 1.
// The output is created right after file 1 is loaded.
#include <cstdint>

#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "table/cursor.h"
#include "table/writer.h"

static constexpr OwnText usage = "Чтение информации из 2 файлов одновременно: \n"
                                 "в выходной табличный файл надо записать \n"
                                 "второй столбец из 1 входного табличного файла и \n"
                                 "первый столбей из 2 входного табличного файла \n"
                                 "Параметры: вхф1 вхф2 выхф \n"_cp866;

int main(int argc, char** argv)
{
    Args args = frame_args(argc, argv);
    frame_switches(&args);
    if (!frame_need(args, 3, usage))
        return 2;
    table_open(args.text[1]);
    out_open(args.text[3]);
    int16_t i = 0;
    while (table_next_row()) {
        i++;
        table_next_field();
        out_field(table_next_field());
        table_swap();
        table_open(args.text[2]);
        // Past its last row the cursor stays put, so the walk may stop there.
        for (int16_t k = 0; k < i && table_next_row(); k++) {
        }
        out_field(table_next_field());
        out_end_row();
        table_close();
        table_swap();
    }
    out_close();
    table_close();
    return 0;
}
