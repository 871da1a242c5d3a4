// Standard output for the fuzz targets: messages are dropped, and an exit (which no
// target expects, since each replaces fatal_exit) is a finding.
#include <cstdlib>

#include "platform/out.h"

void plat_stdout_write(const char*, size_t, StdoutKind) {}

void plat_exit(int)
{
    std::abort();
}
