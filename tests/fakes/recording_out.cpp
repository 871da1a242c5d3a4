#include "tests/fakes/recording_out.h"

#include <cstdio>
#include <cstdlib>

#include "platform/out.h"

std::string recorded_out;

void plat_out_write(const char* bytes, size_t count)
{
    recorded_out.append(bytes, count);
}

void plat_exit(int code)
{
    std::fwrite(recorded_out.data(), 1, recorded_out.size(), stdout);
    std::exit(code);
}
