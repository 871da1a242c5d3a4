/*
 * Puts the platform's file calls behind the console's error_state: once that is nonzero, an open
 * fails and a read, write or length returns at once, while closing still works. A failed call
 * leaves its code in the platform's errno, and io_error_text words the message from it, so nothing
 * may reset it in between.
 */
#include "table/file_access.h"

#include <cstdint>

#include "console/console.h"
#include "console/reason.h"
#include "platform/file.h"
#include "platform/out.h"

uint16_t missing_ok = 0;

const int FILE_MODE_READ = PLAT_READ_ONLY;
const int FILE_MODE_WRITE = PLAT_WRITE_ONLY | PLAT_CREATE | PLAT_TRUNCATE;

static const char* verb_of(int mode, const char* name)
{
    if ((mode & PLAT_READ_WRITE) != 0)
        return plat_exists(name) ? "Updating" : "Writing";
    if ((mode & PLAT_WRITE_ONLY) != 0)
        return "Writing";
    return "Reading";
}

int16_t file_open(const char* name, int mode)
{
    if (error_state != 0) {
        // Cleared on a refused open too, or the permission would carry over to a later, unrelated
        // open.
        missing_ok = 0;
        return -1;
    }
    // Linux leaves no trace of a file that the open had to create, so a read-write
    // open asks beforehand whether it exists.
    const char* verb = verb_of(mode, name);
    // Drops any older code, so that the test for a missing file below sees only this open's.
    plat_set_errno(0);
    // An output that is standard output itself is written through it, not opened again.
    bool through_stdout = (mode & PLAT_WRITE_ONLY) != 0 && plat_stdout_named(name);
    int16_t handle = through_stdout ? PLAT_STDOUT_HANDLE : plat_open(name, mode, PLAT_ORDINARY_FILE);
    if (handle < 0) {
        if (missing_ok == 0 || plat_error_kind(plat_errno()) != PLAT_ERROR_MISSING)
            msg_error(MSG_FAILURE, "Can't open", name, io_error_text());
    } else if (verbosity > 0) {
        msg_info(MSG_VERB_NAME, verb, name);
    }
    missing_ok = 0;
    return handle;
}

uint16_t file_read(int16_t handle, void* buffer, uint16_t count)
{
    // A refused read, a failed read and the end of the file all give 0.
    if (error_state != 0 || handle < 0)
        return 0;
    int32_t got = plat_read(handle, buffer, count);
    if (got < 0) {
        report_io_error();
        return 0;
    }
    return static_cast<uint16_t>(got);
}

uint16_t file_write(int16_t handle, const void* buffer, uint16_t count)
{
    // Claims the whole count, so a caller comparing it with its own sees no second failure.
    if (error_state != 0 || handle < 0)
        return count;
    int32_t put;
    if (handle == PLAT_STDOUT_HANDLE) {
        int error = 0;
        put = plat_stdout_pass(buffer, count, &error);
        // The code comes back through a pointer here; storing it in errno lets report_io_error
        // word both branches alike.
        if (put < 0)
            plat_set_errno(error);
    } else {
        put = plat_write(handle, buffer, count);
    }
    if (put < 0)
        report_io_error();
    // Also catches a short write, such as 300 of 512 bytes, which is not negative.
    if (put != count)
        msg_error(MSG_LINE, "Disk full");
    return count;
}

void file_close(int16_t handle)
{
    // file_open hands out standard output without opening it, so it stays open here.
    if (handle < 0 || handle == PLAT_STDOUT_HANDLE)
        return;
    if (plat_close(handle) < 0)
        report_io_error();
}

int32_t file_length(int16_t handle)
{
    if (error_state != 0 || handle < 0)
        return 0;
    int64_t length = plat_length(handle);
    if (length < 0) {
        report_io_error();
        return 0;
    }
    // A length beyond 32 bits stays large instead of wrapping into a small one.
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

const char* io_error_text()
{
    return msg_reason(plat_errno());
}

void report_io_error()
{
    msg_error(MSG_LINE, io_error_text());
}
