// timer: fills a five-cell bar labelled "Timer", one cell per elapsed second, for
// about five seconds, then leaves the full bar on its line. Arguments are ignored.
// The bar is drawn at the start and again whenever a cell fills; between seconds the
// program sleeps.
#include <cstdint>

#include "console/console.h"
#include "platform/clock.h"
#include "progress/bar.h"

int main()
{
    plat_clock_start();
    progress_label("Timer", 13);
    int16_t drawn = -1;  // the elapsed seconds, and so the done cells, last drawn
    for (;;) {
        int16_t elapsed = plat_clock_seconds();
        if (elapsed > 5)
            break;
        if (elapsed != drawn) {
            progress_update(static_cast<uint32_t>(static_cast<int32_t>(elapsed)), 5);
            drawn = elapsed;
        }
        plat_clock_wait_past(elapsed);
    }
    msg_out("");  // the bar's eraser keeps the bar and ends its line
    progress_clear();
    return 0;
}
