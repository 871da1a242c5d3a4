// The run clock of the timing programs: started once, it tells the whole seconds of
// the run so far and waits for the next one to begin, so that a program's loop sleeps
// between seconds instead of polling.
//
// It counts from the calendar second in which it was started, as a clock read in
// whole seconds would: the run's first second is only what was left of that calendar
// second, and a loop that ends once more than 5 seconds have passed ends between 5
// and 6 seconds after the start. From the start on it follows a monotonic clock, so a
// step of the calendar clock (a time server, a hand-set date) does not disturb a run.
#pragma once

#include <cstdint>

void plat_clock_start();
// Whole seconds of the run since plat_clock_start; at most INT16_MAX.
int16_t plat_clock_seconds();
// Sleeps until plat_clock_seconds() would give more than seconds; returns at once if
// it already would. The instant is fixed by the start, so no lateness adds up.
void plat_clock_wait_past(int16_t seconds);
