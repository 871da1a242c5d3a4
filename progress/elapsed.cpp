/*
 * Clamps the clock difference before the cast, which is undefined for out-of-range doubles.
 */
#include "progress/elapsed.h"

int16_t elapsed_seconds(PlatTime start)
{
    double seconds = plat_time_diff(plat_time(), start);
    if (seconds > INT16_MAX)
        return INT16_MAX;
    if (seconds < INT16_MIN)
        return INT16_MIN;
    return static_cast<int16_t>(seconds);
}
