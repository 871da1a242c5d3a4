// arglist: prints every entry of its argument list, one a line, its own path first.
#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "console/notice.h"

static constexpr OwnText usage = "Параметры командной строки. " BATCHKIT_NOTICE_DATE "\n"_cp866;

int main(int argc, char** argv)
{
    msg_answer();
    Args args = frame_args(argc, argv);
    if (!frame_need(args, 1, usage))
        return 2;
    for (int i = 0; i < args.count; i++)
        msg_out(MSG_LINE, args.text[i]);
    return msg_end(0);
}
