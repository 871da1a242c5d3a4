// The file handles and error numbers, counted at the seam, each failing call as the
// system's would fail.
#include "platform/file.h"
#include "tests/fakes/seam_faults.h"

// The real entries under their own names; the code above the seam calls these.
int16_t seam_plat_open(const char* name, int mode, int permission);
int32_t seam_plat_read(int16_t handle, void* buffer, uint16_t count);
int32_t seam_plat_write(int16_t handle, const void* buffer, uint16_t count);
int32_t seam_plat_close(int16_t handle);
int64_t seam_plat_length(int16_t handle);
bool seam_plat_exists(const char* name);
int seam_plat_errno();
void seam_plat_set_errno(int number);
PlatErrorKind seam_plat_error_kind(int number);

static int32_t failed(int error)
{
    plat_set_errno(error);
    return -1;
}

int16_t seam_plat_open(const char* name, int mode, int permission)
{
    if (int error = SEAM_FAULT(plat_open, SEAM_OPEN))
        return static_cast<int16_t>(failed(error));
    return plat_open(name, mode, permission);
}

int32_t seam_plat_read(int16_t handle, void* buffer, uint16_t count)
{
    if (int error = SEAM_FAULT(plat_read, SEAM_READ))
        return failed(error);
    return plat_read(handle, buffer, count);
}

// A full disk takes what it has room for and says so with a short count: here half.
int32_t seam_plat_write(int16_t handle, const void* buffer, uint16_t count)
{
    if (int error = SEAM_FAULT(plat_write, SEAM_WRITE)) {
        if (!seam_no_room(error))
            return failed(error);
        return plat_write(handle, buffer, static_cast<uint16_t>(count / 2));
    }
    return plat_write(handle, buffer, count);
}

// The handle is closed all the same, as a failing close on either system leaves it.
int32_t seam_plat_close(int16_t handle)
{
    int32_t result = plat_close(handle);
    if (int error = SEAM_FAULT(plat_close, SEAM_CLOSE))
        return failed(error);
    return result;
}

int64_t seam_plat_length(int16_t handle)
{
    if (int error = SEAM_FAULT(plat_length, SEAM_LENGTH))
        return failed(error);
    return plat_length(handle);
}

// A question whose failure is its answer: the name cannot be looked up.
bool seam_plat_exists(const char* name)
{
    if (int error = SEAM_FAULT(plat_exists, SEAM_OPEN)) {
        plat_set_errno(error);
        return false;
    }
    return plat_exists(name);
}

int seam_plat_errno()
{
    SEAM_FAULT(plat_errno, SEAM_NO_FAULT);
    return plat_errno();
}

void seam_plat_set_errno(int number)
{
    SEAM_FAULT(plat_set_errno, SEAM_NO_FAULT);
    plat_set_errno(number);
}

PlatErrorKind seam_plat_error_kind(int number)
{
    SEAM_FAULT(plat_error_kind, SEAM_NO_FAULT);
    return plat_error_kind(number);
}
