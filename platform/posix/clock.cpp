/*
 * Reads and subtracts calendar times through the C library, converting between PlatTime and
 * time_t.
 */
#include "platform/clock.h"

#include <ctime>

PlatTime plat_time()
{
    return static_cast<PlatTime>(std::time(nullptr));
}

double plat_time_diff(PlatTime later, PlatTime earlier)
{
    return std::difftime(static_cast<std::time_t>(later), static_cast<std::time_t>(earlier));
}
