#include "platform/clock.h"

#include "platform/clock_raw.h"

// The monotonic instant at which the calendar second of the start began: second k of
// the run begins k seconds after it.
static int64_t run_origin;

void plat_clock_start()
{
    PlatCalendarTime calendar = plat_calendar_now();
    run_origin = plat_monotonic_now() - calendar.nanoseconds;
}

int16_t plat_clock_seconds()
{
    int64_t seconds = (plat_monotonic_now() - run_origin) / NS_PER_SECOND;
    if (seconds > INT16_MAX)
        return INT16_MAX;
    return static_cast<int16_t>(seconds);
}

void plat_clock_wait_past(int16_t seconds)
{
    plat_sleep_until(run_origin + (int64_t{seconds} + 1) * NS_PER_SECOND);
}
