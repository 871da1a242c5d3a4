#include "platform/out.h"

#include <cstdlib>

#include "platform/cp866_utf8.h"
#include "platform/out_system.h"

static bool out_ready;
static bool own_in_utf8;  // our own texts go out in UTF-8

void plat_stdout_write(const char* bytes, size_t count, StdoutKind kind)
{
    if (!out_ready) {
        out_ready = true;
        own_in_utf8 = plat_stdout_prepare();
    }
    if (count == 0)
        return;
    if (kind == TEXT_OWN && own_in_utf8)
        cp866_put_utf8(bytes, count, plat_stdout_put);
    else
        plat_stdout_put(bytes, count);
}

void plat_exit(int code)
{
    plat_stdout_flush();
    std::exit(code);
}
