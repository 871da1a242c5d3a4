#include "platform/out.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static bool out_ready;

static void out_prepare()
{
    out_ready = true;
    if (isatty(STDOUT_FILENO))
        setvbuf(stdout, nullptr, _IONBF, 0);
}

void plat_out_write(const char* bytes, size_t count)
{
    if (!out_ready)
        out_prepare();
    if (count > 0)
        fwrite(bytes, 1, count, stdout);
}

void plat_exit(int code)
{
    std::exit(code);  // flushes standard output
}
