// argcount: prints the number of entries of its argument list, its own path included.
#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "console/text.h"

int main(int argc, char** argv)
{
    msg_answer();
    Args args = frame_args(argc, argv);
    // The third letter is a Latin c, as the label has always been printed.
    msg_out(MSG_LABEL, "Чиcло параметров"_cp866, long_text(args.count));
    return msg_end(0);
}
