// The frame of every program's entry: the argument list, the leading "+" switches
// that raise verbosity, and the usage check that shows the usage text through
// msg_fatal (exit code 2) when too few parameters remain.
#pragma once

#include "console/cp866.h"

struct Args {
    int count;  // entry 0, the program's own path, included
    char** text;  // text[0] is the path; parameters are numbered from 1
};

// The argument list as main received it, in the code page of the output (on Windows
// the OEM one, see platform/args.h); an empty list reads as a path of "".
Args frame_args(int argc, char** argv);

// Removes the leading arguments that are exactly "+", raising verbosity for each, up
// to its largest value.
void frame_switches(Args* args);

// True when at least `needed` parameters follow entry 0. Otherwise shows the usage
// text, which serves as its own format, and returns false should fatal_exit return.
bool frame_need(const Args& args, int needed, OwnText usage);
