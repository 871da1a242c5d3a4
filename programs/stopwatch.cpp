// stopwatch: counts the whole seconds elapsed after the label "Секундомер: ", each
// number replacing the previous one in place, for about five seconds. Arguments are
// ignored.
#include <cstdint>

#include "console/console.h"
#include "console/cp866.h"
#include "console/text.h"
#include "progress/elapsed.h"
#include "progress/transient.h"

int main()
{
    PlatTime start = plat_time();
    int16_t last_shown = 0;
    msg_info("%s", "Секундомер: "_cp866);
    for (;;) {
        int16_t elapsed = elapsed_seconds(start);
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
