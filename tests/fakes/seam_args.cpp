// The argument list, counted at the seam; taking it cannot fail (where the command
// line cannot be had, main's list stays).
#include "platform/args.h"
#include "tests/fakes/seam_faults.h"

void seam_plat_args(int* count, char*** text);

void seam_plat_args(int* count, char*** text)
{
    SEAM_FAULT(plat_args, SEAM_NO_FAULT);
    plat_args(count, text);
}
