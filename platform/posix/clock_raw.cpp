#include "platform/clock_raw.h"

#include <cerrno>
#include <ctime>

PlatCalendarTime plat_calendar_now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<int64_t>(now.tv_sec), static_cast<int32_t>(now.tv_nsec)};
}

int64_t plat_monotonic_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

void plat_sleep_until(int64_t instant)
{
    if (instant < 0)
        return;  // the monotonic clock starts at 0, so that instant has passed
    timespec until{};
    until.tv_sec = static_cast<time_t>(instant / NS_PER_SECOND);
    until.tv_nsec = static_cast<long>(instant % NS_PER_SECOND);
    // A signal that interrupts the wait does not move the instant.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
        continue;
}
