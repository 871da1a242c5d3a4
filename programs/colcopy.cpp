// colcopy: copies the first two columns of a table file into a new table file.
#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "console/notice.h"
#include "table/copy.h"
#include "table/cursor.h"
#include "table/writer.h"

static constexpr OwnText usage =
    "Копирование первых двух колонок табличного файла. " BATCHKIT_NOTICE_DATE "\n"
    "Параметры: вхф выхф \n"_cp866;

int main(int argc, char** argv)
{
    Args args = frame_args(argc, argv);
    frame_switches(&args);
    if (!frame_need(args, 2, usage))
        return 2;
    // The input is read whole and closed before the output is created, so that the
    // output may name the input.
    table_open(args.text[1]);
    out_open(args.text[2]);
    // For every row, out_field of its first two fields, then out_end_row.
    out_copy_rows(2);
    out_close();
    table_close();
    return 0;
}
