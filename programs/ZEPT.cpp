// ZEPT: prints the value of each integer expression on its command line and tells a
// batch file through its exit code whether any value was above 0.
#include <cstdint>

#include "calc/expr.h"
#include "console/console.h"
#include "console/frame.h"
#include "console/notice.h"

// The '%' of the operator list begins no conversion, so it and the rest print as they are.
static constexpr OwnText usage = "Arithmetics. " BATCHKIT_NOTICE_DATE "\n"
                                 "Call:   ZEPT expressions\n"
                                 "        Integer expressions up to 255 symbols."
                                 "        Operations: + - * / % ^\n"
                                 "Result: 0: expressions <= 0\n"
                                 "        1: expression  >  0\n"
                                 "        2: error\n";

int main(int argc, char** argv)
{
    msg_answer();
    Args args = frame_args(argc, argv);
    if (!frame_need(args, 1, usage))
        return 2;
    int16_t result = 0;
    for (int i = 1; i < args.count; i++) {
        int16_t value = expr_eval(args.text[i]);
        msg_out("%s = %d\n", args.text[i], value);
        if (value > 0)
            result = 1;
    }
    return msg_end(result);
}
