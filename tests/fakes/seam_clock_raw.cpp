// The raw clock readings and the wait, counted at the seam: the readings cannot fail,
// and a wait may end early, as one cut short by a signal.
#include "platform/clock_raw.h"
#include "tests/fakes/seam_faults.h"

PlatCalendarTime seam_plat_calendar_now();
int64_t seam_plat_monotonic_now();
void seam_plat_sleep_until(int64_t instant);

PlatCalendarTime seam_plat_calendar_now()
{
    SEAM_FAULT(plat_calendar_now, SEAM_NO_FAULT);
    return plat_calendar_now();
}

int64_t seam_plat_monotonic_now()
{
    SEAM_FAULT(plat_monotonic_now, SEAM_NO_FAULT);
    return plat_monotonic_now();
}

void seam_plat_sleep_until(int64_t instant)
{
    if (SEAM_FAULT(plat_sleep_until, SEAM_WAIT) != 0)
        return;
    plat_sleep_until(instant);
}
