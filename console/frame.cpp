/*
 * The functions work on one Args in turn: frame_args makes entry 0 certain, frame_switches relies
 * on it while shifting the list, and frame_need counts what remains.
 */
#include "console/frame.h"

#include <cstdint>

#include "console/console.h"
#include "platform/args.h"

static char empty_path[] = "";
static char* empty_list[] = {empty_path, nullptr};

Args frame_args(int argc, char** argv)
{
    plat_args(&argc, &argv);
    if (argc < 1 || argv == nullptr || argv[0] == nullptr)
        return Args{1, empty_list};
    return Args{argc, argv};
}

void frame_switches(Args* args)
{
    while (args->count > 1 && args->text[1][0] == '+' && args->text[1][1] == '\0') {
        // Held at its largest value: wrapped round, it would silence the messages.
        if (verbosity < INT16_MAX)
            verbosity++;
        // The path moves over the "+", so entry 0 stays the path: prog + a becomes prog a.
        args->text[1] = args->text[0];
        args->text++;
        args->count--;
    }
}

bool frame_need(const Args& args, int needed, OwnText usage)
{
    if (args.count - 1 >= needed)
        return true;
    msg_fatal(usage);
    return false;
}
