// Standard output for the fuzz targets: messages are dropped, and an exit (which no
// target expects, since each replaces fatal_exit) is a finding. No name stands for
// standard output.
#include <cstdlib>

#include "platform/out.h"

const int16_t PLAT_STDOUT_HANDLE = 30001;

void plat_stdout_write(const char*, size_t, StdoutKind) {}

int plat_stdout_flush()
{
    return 0;
}

void plat_stderr_write(const char*, size_t) {}

void plat_exit(int)
{
    std::abort();
}

bool plat_stdout_named(const char*)
{
    return false;
}

int32_t plat_stdout_pass(const void*, uint16_t count, int*)
{
    return count;
}
