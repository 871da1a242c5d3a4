// Standard output for the fuzz targets: messages are dropped, and an exit (which no
// target expects, since each replaces fatal_exit) is a finding.
#include <cstdlib>

#include "platform/out.h"

void plat_out_write(const char*, size_t, OutKind) {}

void plat_exit(int)
{
    std::abort();
}
