// timer: fills a five-cell bar labelled "Timer", one cell per elapsed second, for
// about five seconds, then leaves the full bar on its line. Arguments are ignored.
#include <cstdint>

#include "console/console.h"
#include "progress/bar.h"
#include "progress/elapsed.h"

int main()
{
    PlatTime start = plat_time();
    progress_label("Timer", 13);
    for (;;) {
        int16_t elapsed = elapsed_seconds(start);
        if (elapsed > 5)
            break;
        progress_update(static_cast<uint32_t>(static_cast<int32_t>(elapsed)), 5);
    }
    msg_out("");  // the bar's eraser keeps the bar and ends its line
    progress_clear();
    return 0;
}
