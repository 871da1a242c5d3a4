// A system side for standard output (platform/out_system.h) on which the shared layer
// (platform/out.cpp) can be watched: it writes LF as CR LF, as Windows does, and shows
// our texts in UTF-8, as a console set so does; every send is kept as its own piece,
// and a test chooses which sends fail and how.
#include "tests/fakes/shaping_out_system.h"

const bool PLAT_LF_AS_CR_LF = true;

ShapingOut shaping_out;

StdoutForm plat_stdout_prepare()
{
    shaping_out.prepared++;
    return {true, 0};
}

int plat_stdout_send(const char* bytes, size_t count, size_t* done)
{
    if (shaping_out.failure != 0) {
        *done = shaping_out.taken < count ? shaping_out.taken : count;
        shaping_out.pieces.emplace_back(bytes, *done);
        return shaping_out.failure;
    }
    *done = count;
    shaping_out.pieces.emplace_back(bytes, count);
    return 0;
}

void plat_stderr_send(const char* bytes, size_t count)
{
    shaping_out.errors.emplace_back(bytes, count);
}

bool plat_stdout_no_room(int error)
{
    return error == SHAPING_NO_ROOM;
}
