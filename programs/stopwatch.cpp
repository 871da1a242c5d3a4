// stopwatch: counts the whole seconds elapsed after the label "Секундомер: ", each
// number replacing the previous one in place, for about five seconds. Arguments are
// ignored.
#include <cstdint>

#include "console/console.h"
#include "console/cp866.h"
#include "console/text.h"
#include "platform/clock.h"
#include "progress/transient.h"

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
    int16_t last_shown = 0;
    msg_info("%s", "Секундомер: "_cp866);
    for (;;) {
        int16_t elapsed = seconds_since(start);
        if (elapsed > 5)
            break;
        if (elapsed != last_shown) {
            show_transient(long_text(elapsed));
            last_shown = elapsed;
        }
    }
    msg_info("%c", '\n');  // the eraser blanks the last number first
    return 0;
}
