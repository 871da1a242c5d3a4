// Standard output's system side, counted at the seam: a write that fails sends
// nothing and gives the system's error number.
#include "platform/out.h"
#include "platform/out_system.h"
#include "tests/fakes/seam_faults.h"

StdoutForm seam_plat_stdout_prepare();
int seam_plat_stdout_send(const char* bytes, size_t count, size_t* done);
void seam_plat_stderr_send(const char* bytes, size_t count);
bool seam_plat_stdout_no_room(int error);
bool seam_plat_stdout_named(const char* name);

StdoutForm seam_plat_stdout_prepare()
{
    SEAM_FAULT(plat_stdout_prepare, SEAM_NO_FAULT);
    return plat_stdout_prepare();
}

int seam_plat_stdout_send(const char* bytes, size_t count, size_t* done)
{
    if (int error = SEAM_FAULT(plat_stdout_send, SEAM_STANDARD_OUTPUT)) {
        *done = 0;
        return error;
    }
    return plat_stdout_send(bytes, count, done);
}

// Its failures are ignored: a failing one loses the line.
void seam_plat_stderr_send(const char* bytes, size_t count)
{
    if (SEAM_FAULT(plat_stderr_send, SEAM_STANDARD_OUTPUT) != 0)
        return;
    plat_stderr_send(bytes, count);
}

bool seam_plat_stdout_no_room(int error)
{
    SEAM_FAULT(plat_stdout_no_room, SEAM_NO_FAULT);
    return plat_stdout_no_room(error);
}

// A question the system answers by looking at standard output and the name; counted,
// its own calls swept at the system calls.
bool seam_plat_stdout_named(const char* name)
{
    SEAM_FAULT(plat_stdout_named, SEAM_NO_FAULT);
    return plat_stdout_named(name);
}
