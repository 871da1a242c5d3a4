// colmerge2: writes, row by row, column 2 of table file 1 beside column 1 of table
// file 2, as colmerge does, but reads file 2 afresh from disk for every row of file 1,
// so that it sees the file as it is then. The output is created right after file 1 is
// loaded.
#include <cstdint>

#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "table/cursor.h"
#include "table/writer.h"

// "столбей" in the fourth line, for "столбец", is as the usage text has always read.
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
    char* place = nullptr;  // where file 2's cursor reached the row before
    while (table_next_row()) {
        i++;
        table_next_field();
        out_field(table_next_field());
        table_swap();
        // The same bytes as for row i - 1 keep its parse and cursor: one row on is row
        // i. Otherwise i rows from the start; past the last row the cursor stays put.
        int16_t steps = i;
        if (table_reopen(args.text[2], place) > 0)
            steps = 1;
        for (int16_t k = 0; k < steps && table_next_row(); k++) {
        }
        place = table_place();
        out_field(table_next_field());
        out_end_row();
        table_close();
        table_swap();
    }
    out_close();
    table_reopen_end();
    table_close();
    return 0;
}
