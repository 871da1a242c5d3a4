// The system's raw clock readings and wait, as the run clock relies on them: the
// calendar time agrees with the C library's, the monotonic clock counts nanoseconds,
// and a wait sleeps until its instant and never ends before it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include "platform/clock_raw.h"

static const int64_t MS = 1'000'000;

// Processor time of this process so far, user and system, in nanoseconds.
static int64_t processor_ns()
{
#ifdef _WIN32
    FILETIME created, ended, system, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &system, &user);
    auto ticks = [](const FILETIME& time) {
        return (static_cast<int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) * 100;
    };
    return ticks(user) + ticks(system);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ns = [](const timeval& time) { return (int64_t{time.tv_sec} * 1'000'000 + time.tv_usec) * 1'000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
#endif
}

TEST(RawClock, CalendarTimeIsTheSystemTime)
{
    // Not time(): Linux answers it from a coarse clock that may lag a tick behind.
    using std::chrono::system_clock;
    auto seconds = [](system_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    };
    int64_t before = seconds(system_clock::now());
    PlatCalendarTime now = plat_calendar_now();
    int64_t after = seconds(system_clock::now());
    EXPECT_GE(now.seconds, before);
    EXPECT_LE(now.seconds, after);
    EXPECT_GE(now.nanoseconds, 0);
    EXPECT_LT(now.nanoseconds, 1'000'000'000);
}

// Both clocks move by the same span across a wait, so both count in nanoseconds.
TEST(RawClock, BothClocksCountNanoseconds)
{
    PlatCalendarTime calendar_before = plat_calendar_now();
    int64_t before = plat_monotonic_now();
    plat_sleep_until(before + 300 * MS);
    int64_t after = plat_monotonic_now();
    PlatCalendarTime calendar_after = plat_calendar_now();
    int64_t calendar_span = (calendar_after.seconds - calendar_before.seconds) * 1'000'000'000 +
                            (calendar_after.nanoseconds - calendar_before.nanoseconds);
    EXPECT_GE(after - before, 300 * MS);
    EXPECT_LT(after - before, 3'000 * MS);
    EXPECT_NEAR(static_cast<double>(after - before), static_cast<double>(calendar_span), 50.0 * MS);
}

TEST(RawClock, AWaitNeverEndsBeforeItsInstant)
{
    for (int64_t span : {int64_t{1}, MS / 2, 1 * MS, 3 * MS, 15 * MS + 1, 16 * MS, 40 * MS, 101 * MS}) {
        int64_t instant = plat_monotonic_now() + span;
        plat_sleep_until(instant);
        EXPECT_GE(plat_monotonic_now(), instant) << "a wait of " << span << " ns";
    }
}

TEST(RawClock, AWaitForAPassedInstantReturnsAtOnce)
{
    int64_t start = plat_monotonic_now();
    plat_sleep_until(start - 1'000 * MS);
    plat_sleep_until(start);
    plat_sleep_until(-1);
    plat_sleep_until(INT64_MIN);
    EXPECT_LT(plat_monotonic_now() - start, 200 * MS);
}

// A wait that polled the clock would take the processor for the whole span.
TEST(RawClock, AWaitSleeps)
{
    int64_t processor_before = processor_ns();
    plat_sleep_until(plat_monotonic_now() + 500 * MS);
    EXPECT_LT(processor_ns() - processor_before, 100 * MS);
}
