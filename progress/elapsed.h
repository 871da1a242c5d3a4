// Elapsed time for the timing programs: whole seconds since a clock reading.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// Seconds since start as a signed 16-bit number, cut toward zero. A clock set far off
// saturates at the 16-bit limits instead of overflowing.
int16_t elapsed_seconds(PlatTime start);
