// The run clock over raw readings that move only when it waits or the test says: the
// seconds it tells, the instants it waits for, and what it ignores.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "tests/fakes/stepping_clock.h"

static const int64_t MS = NS_PER_SECOND / 1000;

// The loop of the timing programs: the seconds read, up to the first above 5.
static std::vector<int16_t> seconds_of_a_run()
{
    std::vector<int16_t> seen;
    for (;;) {
        seen.push_back(plat_clock_seconds());
        if (seen.back() > 5)
            return seen;
        plat_clock_wait_past(seen.back());
    }
}

static const std::vector<int16_t> EVERY_SECOND = {0, 1, 2, 3, 4, 5, 6};

TEST(RunClock, CountsFromTheCalendarSecondOfTheStart)
{
    for (int64_t fraction : {int64_t{0}, 250 * MS, NS_PER_SECOND - 1}) {
        fake_clock_reset(fraction);
        int64_t start = fake_clock.monotonic;
        plat_clock_start();
        EXPECT_EQ(seconds_of_a_run(), EVERY_SECOND) << fraction;
        std::vector<int64_t> instants;
        for (int64_t k = 1; k <= 6; k++)
            instants.push_back(start - fraction + k * NS_PER_SECOND);
        EXPECT_EQ(fake_clock.waits, instants) << fraction;
        // So the run ends more than 5 and at most 6 seconds after its start.
        EXPECT_EQ(fake_clock.monotonic - start, 6 * NS_PER_SECOND - fraction) << fraction;
    }
}

TEST(RunClock, WaitsForInstantsFixedByTheStart)
{
    fake_clock_reset(500 * MS);
    int64_t origin = fake_clock.monotonic - 500 * MS;
    fake_clock.pauses[3] = 300 * MS;  // the first wait wakes late
    fake_clock.pauses[4] = 2'500 * MS;  // and the second one far too late
    plat_clock_start();  // reading 1
    EXPECT_EQ(plat_clock_seconds(), 0);
    plat_clock_wait_past(0);
    EXPECT_EQ(plat_clock_seconds(), 1);
    plat_clock_wait_past(1);  // lateness does not move the next instant
    EXPECT_EQ(fake_clock.waits.back(), origin + 2 * NS_PER_SECOND);
    EXPECT_EQ(plat_clock_seconds(), 4);  // 2 and 3 have gone by
    int64_t now = fake_clock.monotonic;
    plat_clock_wait_past(2);  // a second already past: no sleep
    EXPECT_EQ(fake_clock.monotonic, now);
    plat_clock_wait_past(4);
    EXPECT_EQ(fake_clock.monotonic, origin + 5 * NS_PER_SECOND);
}

TEST(RunClock, IgnoresStepsOfTheCalendarClock)
{
    for (int64_t step : {-10 * NS_PER_SECOND, -250 * MS, 3'600 * NS_PER_SECOND}) {
        fake_clock_reset(100 * MS);
        fake_clock.steps[3] = step;
        plat_clock_start();
        EXPECT_EQ(seconds_of_a_run(), EVERY_SECOND) << step;
    }
}

TEST(RunClock, SaturatesAtTheLargest16BitCount)
{
    const struct {
        int64_t pause;
        int16_t seconds;
    } cases[] = {
        {32'767 * NS_PER_SECOND, 32'767},
        {32'768 * NS_PER_SECOND, INT16_MAX},
        {50'000 * NS_PER_SECOND, INT16_MAX},
    };
    for (const auto& c : cases) {
        fake_clock_reset();
        fake_clock.pauses[2] = c.pause;
        plat_clock_start();
        EXPECT_EQ(plat_clock_seconds(), c.seconds) << c.pause;
    }
}
