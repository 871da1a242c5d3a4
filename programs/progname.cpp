// progname: prints the program's own path, as it received it, after a label.
#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "console/text.h"

static char line[60];

int main(int argc, char** argv)
{
    Args args = frame_args(argc, argv);
    text_copy(line, "Имя программы: "_cp866, sizeof line);
    text_append(line, args.text[0], sizeof line);
    msg_out(MSG_LINE, line);
    return 0;
}
