/*
 * Keeps simulated time in fake_clock, where the calendar is the monotonic time plus an offset. The
 * first use of the clock reads the script from the environment, unless fake_clock_reset() ran
 * before. Each monotonic reading applies the pause and step stored under its number, and a wait
 * moves the time on.
 */
#include "tests/fakes/stepping_clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock_raw.h"

FakeClock fake_clock;
// Once true, the environment is no longer read. A test that fills in fake_clock without a reset
// would lose its values at the first clock call.
static bool configured;

void fake_clock_reset(int64_t fraction_ns)
{
    fake_clock = FakeClock{};
    fake_clock.calendar_offset += fraction_ns;
    configured = true;
}

[[noreturn]] static void script_error(const char* what)
{
    std::fprintf(stderr, "stepping clock: %s\n", what);
    std::exit(3);
}

// Moves p past the number, so that the caller's scan goes on behind it.
static int64_t script_ns(const char*& p)
{
    char* end;
    double seconds = std::strtod(p, &end);
    if (end == p)
        script_error("a number of seconds expected in BATCHKIT_CLOCK");
    p = end;
    return std::llround(seconds * NS_PER_SECOND);
}

static long script_reading(const char*& p)
{
    char* end;
    long number = std::strtol(p, &end, 10);
    if (end == p || number < 1)
        script_error("a reading number from 1 expected in BATCHKIT_CLOCK");
    p = end;
    return number;
}

static void configure()
{
    fake_clock_reset();
    const char* p = std::getenv("BATCHKIT_CLOCK");
    if (p == nullptr)
        return;
    for (;;) {
        p += std::strspn(p, " ");
        if (*p == '\0')
            break;
        size_t length = std::strcspn(p, " ");
        const char* word = p;
        p += length;
        // The length is compared as well, so that a longer word such as "fractions" is refused.
        if (length == 8 && std::strncmp(word, "fraction", 8) == 0) {
            fake_clock.calendar_offset += script_ns(p);
        } else if (length == 5 && std::strncmp(word, "pause", 5) == 0) {
            // The reading number stands first in the script, so it must be taken before the
            // seconds: "pause 3 0.5" stores half a second under 3. A second pause for the same
            // reading replaces the first.
            long reading = script_reading(p);
            fake_clock.pauses[reading] = script_ns(p);
        } else if (length == 4 && std::strncmp(word, "step", 4) == 0) {
            long reading = script_reading(p);
            fake_clock.steps[reading] = script_ns(p);
        } else {
            script_error("an unknown word in BATCHKIT_CLOCK");
        }
    }
}

PlatCalendarTime plat_calendar_now()
{
    if (!configured)
        configure();
    int64_t now = fake_clock.monotonic + fake_clock.calendar_offset;
    return {now / NS_PER_SECOND, static_cast<int32_t>(now % NS_PER_SECOND)};
}

int64_t plat_monotonic_now()
{
    if (!configured)
        configure();
    long reading = ++fake_clock.readings;
    // With a limit of 50, the 51st reading since the last wait ends the program.
    if (++fake_clock.readings_since_wait > BUSY_READINGS)
        script_error("the clock is read again and again without a wait: a busy loop");
    if (auto pause = fake_clock.pauses.find(reading); pause != fake_clock.pauses.end())
        fake_clock.monotonic += pause->second;
    if (auto step = fake_clock.steps.find(reading); step != fake_clock.steps.end())
        fake_clock.calendar_offset += step->second;
    return fake_clock.monotonic;
}

void plat_sleep_until(int64_t instant)
{
    if (!configured)
        configure();
    // An instant already past is recorded and ends the count of readings too, but the clock never
    // goes back to it.
    fake_clock.waits.push_back(instant);
    fake_clock.readings_since_wait = 0;
    if (fake_clock.monotonic < instant)
        fake_clock.monotonic = instant;
}
