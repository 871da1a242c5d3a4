/*
 * Reads the system time as a count of whole seconds, dropping the fraction, and subtracts two such
 * readings.
 */
#include "platform/clock.h"

#include <windows.h>

// The system time counts 100-nanosecond ticks from 1601.
static const uint64_t TICKS_PER_SECOND = 10'000'000;

PlatTime plat_time()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<PlatTime>(ticks.QuadPart / TICKS_PER_SECOND);
}

double plat_time_diff(PlatTime later, PlatTime earlier)
{
    // Both are converted before subtracting, so swapped arguments give a negative result even if
    // PlatTime is unsigned.
    return static_cast<double>(later) - static_cast<double>(earlier);
}
