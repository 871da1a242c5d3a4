// stopwatch: counts the whole seconds elapsed after the label "Секундомер: ", each
// number replacing the previous one in place, for about five seconds. Arguments are
// ignored. Between seconds the program sleeps.
#include <cstdint>

#include "console/console.h"
#include "console/cp866.h"
#include "console/text.h"
#include "platform/clock.h"
#include "progress/transient.h"

int main()
{
    plat_clock_start();
    int16_t last_shown = 0;
    msg_info("%s", "Секундомер: "_cp866);
    for (;;) {
        int16_t elapsed = plat_clock_seconds();
        if (elapsed > 5)
            break;
        if (elapsed != last_shown) {
            show_transient(long_text(elapsed));
            last_shown = elapsed;
        }
        plat_clock_wait_past(elapsed);
    }
    msg_info("%c", '\n');  // the eraser blanks the last number first
    return 0;
}
