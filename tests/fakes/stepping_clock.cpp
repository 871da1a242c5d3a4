// A substitute for the platform clock that moves only when it is read, so that a
// test drives a timing loop without waiting. BATCHKIT_CLOCK_READINGS holds the
// readings in seconds, one per call of plat_time, separated by spaces; they may be
// fractional or negative ("0 0 0.5 1 -0.5"). Once they are used up, every further
// reading is one second later than the one before, so that any loop ends.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"

// Readings count milliseconds from an arbitrary calendar time, so that a program
// that used the readings themselves instead of their difference would show it.
static const PlatTime BASE = 1'700'000'000'000;
static const PlatTime MS_PER_SECOND = 1000;

static std::vector<PlatTime> readings;
static size_t next_reading;
static bool loaded;
static PlatTime last = BASE;

static void load_readings()
{
    loaded = true;
    const char* p = std::getenv("BATCHKIT_CLOCK_READINGS");
    if (p == nullptr)
        return;
    for (;;) {
        char* end;
        double seconds = std::strtod(p, &end);
        if (end == p)
            break;
        readings.push_back(BASE + std::llround(seconds * MS_PER_SECOND));
        p = end;
    }
}

PlatTime plat_time()
{
    if (!loaded)
        load_readings();
    if (next_reading < readings.size())
        last = readings[next_reading++];
    else
        last += MS_PER_SECOND;
    return last;
}

double plat_time_diff(PlatTime later, PlatTime earlier)
{
    return static_cast<double>(later - earlier) / MS_PER_SECOND;
}
