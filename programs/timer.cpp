// timer: fills a five-cell bar labelled "Timer", one cell per elapsed second, for
// about five seconds, then leaves the full bar on its line. Arguments are ignored.
#include <cstdint>

#include "console/console.h"
#include "platform/clock.h"
#include "progress/bar.h"

// Whole seconds since start, cut toward zero; a clock set far off saturates at the
// 16-bit limits instead of overflowing.
static int16_t seconds_since(PlatTime start)
{
    double seconds = plat_time_diff(plat_time(), start);
    if (seconds > INT16_MAX)
        return INT16_MAX;
    if (seconds < INT16_MIN)
        return INT16_MIN;
    return static_cast<int16_t>(seconds);
}

int main()
{
    PlatTime start = plat_time();
    progress_label("Timer", 13);
    for (;;) {
        int16_t elapsed = seconds_since(start);
        if (elapsed > 5)
            break;
        progress_update(static_cast<uint32_t>(static_cast<int32_t>(elapsed)), 5);
    }
    msg_out("");  // the bar's eraser keeps the bar and ends its line
    progress_clear();
    return 0;
}
