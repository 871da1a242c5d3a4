// The raw readings each system provides to the run clock of platform/clock.h: the
// calendar time with its fraction of a second, a monotonic clock, and a wait until an
// instant of that clock. Everything above them is the same on every system.
#pragma once

#include <cstdint>

// The readings' unit: nanoseconds.
inline constexpr int64_t NS_PER_SECOND = 1'000'000'000;

struct PlatCalendarTime {
    int64_t seconds;  // since 1970-01-01 00:00 UTC
    int32_t nanoseconds;  // past that second: 0 to 999,999,999
};

PlatCalendarTime plat_calendar_now();
// Nanoseconds from an arbitrary zero; never goes back and ignores changes of the
// calendar clock.
int64_t plat_monotonic_now();
// Sleeps until plat_monotonic_now() reaches instant; returns at once if it has.
void plat_sleep_until(int64_t instant);
