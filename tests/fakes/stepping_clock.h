// A substitute for the raw clock readings (platform/clock_raw.h) that moves only when
// the run clock waits or when the test says, so that a timing loop runs in an instant
// with exact output. A wait moves the monotonic clock to exactly the instant asked for;
// the calendar clock moves with it, except where a step sets it forward or back.
//
// Unit tests set fake_clock directly. Whole programs linked with it take a script from
// BATCHKIT_CLOCK, words and numbers separated by spaces, times in seconds:
//   fraction F   the calendar time at the start is F seconds past a whole second
//   pause N S    S seconds pass just before the N-th monotonic reading (from 1); a
//                negative S takes the clock back, as if the wait before that reading
//                had woken early
//   step N S     the calendar clock is set S seconds forward (negative: back) just
//                before the N-th monotonic reading
// A program that reads the monotonic clock more than BUSY_READINGS times without a wait
// polls: the fake then ends it with exit code 3 and says so on standard error.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/clock_raw.h"

inline constexpr long BUSY_READINGS = 50;

struct FakeClock {
    int64_t monotonic = 5'000 * NS_PER_SECOND;  // an arbitrary zero, far from the calendar's
    int64_t calendar_offset = (1'700'000'000 - 5'000) * NS_PER_SECOND;  // calendar = monotonic + this
    std::map<long, int64_t> pauses;  // monotonic reading number -> nanoseconds passing before it
    std::map<long, int64_t> steps;  // monotonic reading number -> step of the calendar before it
    long readings = 0;  // monotonic readings so far
    long readings_since_wait = 0;
    std::vector<int64_t> waits;  // the instants the waits asked for, in order
};

extern FakeClock fake_clock;

// A fresh clock whose calendar time is fraction_ns past a whole second; the
// environment is not read.
void fake_clock_reset(int64_t fraction_ns = 0);
