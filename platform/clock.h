// The calendar clock: the current time in whole seconds, and the difference of two
// such readings in seconds. The timing programs read time only through here, so
// that a test can link a clock that moves when the test says.
#pragma once

#include <cstdint>

using PlatTime = int64_t;  // an opaque reading; only plat_time_diff interprets it

PlatTime plat_time();
// later - earlier, in seconds.
double plat_time_diff(PlatTime later, PlatTime earlier);
