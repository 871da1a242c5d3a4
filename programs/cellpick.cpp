// cellpick: prints the element at row 3, column 2 of a table file.
#include <cstdint>

#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "console/text.h"
#include "table/cursor.h"

static constexpr OwnText usage = "Выбор из табличного файла элемента, находящегося на \n"
                                 "пересечении строки 3 и столбца 2. \n"
                                 "Выбранный элемент записывается в выходной файл. \n"
                                 "Параметры: вхф выхф \n"_cp866;

static char cell_text[80];

// Leaves in result (79 bytes or more) the element at row and column of the table file
// name, counted from 1; empty when the table has no such element.
static void pick_cell(const char* name, int16_t row, int16_t column, char* result)
{
    if (row < 1)
        msg_out(" НЕДОПУСТИМЫЙ НОМЕР СТРОКИ \n"_cp866);
    if (column < 1)
        msg_out(" НЕДОПУСТИМЫЙ НОМЕР СТОЛБЦА \n"_cp866);
    table_open(name);
    if (row > table_current->rows)
        msg_out(" ЗАДАННЫЙ НОМЕР СТРОКИ БОЛЬШЕ ЧИСЛА СТРОК В ТАБЛИЧНОМ ФАЙЛЕ\n"_cp866);
    if (column > table_current->widest)
        msg_out(" ЗАДАННЫЙ НОМЕР СТОЛБЦА БОЛЬШЕ ЧИСЛА СТОЛБЦОВ В ТАБЛИЧНОМ ФАЙЛЕ\n"_cp866);
    for (int16_t i = 0; i < row; i++)
        table_next_row();
    const char* element = "";
    for (int16_t i = 0; i < column; i++)
        element = table_next_field();
    text_copy(result, element, 79);
    table_close();
}

int main(int argc, char** argv)
{
    msg_answer();
    Args args = frame_args(argc, argv);
    frame_switches(&args);
    if (!frame_need(args, 1, usage))
        return 2;
    pick_cell(args.text[1], 3, 2, cell_text);
    msg_out(MSG_LINE, cell_text);
    return msg_end(0);
}
