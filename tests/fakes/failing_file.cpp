/*
 * Answers the platform's file calls from the global fake_file. An open, read, write, close or
 * length query first counts itself, then fails if its error field is nonzero, and only then does
 * its work. Reads take from content and writes append to written, so nothing written is read back.
 * A failure leaves its number for plat_errno(); a success does not clear it.
 */
#include "tests/fakes/failing_file.h"

#include <cstring>
#include <fcntl.h>

const int PLAT_READ_ONLY = O_RDONLY;
const int PLAT_WRITE_ONLY = O_WRONLY;
const int PLAT_READ_WRITE = O_RDWR;
const int PLAT_CREATE = O_CREAT;
const int PLAT_TRUNCATE = O_TRUNC;

FakeFile fake_file;
static int error_number;

void fake_file_reset()
{
    fake_file = FakeFile{};
    error_number = 0;
}

static int32_t fail(int number)
{
    error_number = number;
    return -1;
}

int16_t plat_open(const char*, int mode, int permission)
{
    fake_file.opens++;
    fake_file.last_mode = mode;
    fake_file.last_permission = permission;
    // Even an open that then fails starts the reading again at the first byte; written is kept
    // whatever the mode.
    fake_file.taken = 0;
    if (fake_file.open_errno != 0)
        return static_cast<int16_t>(fail(fake_file.open_errno));
    return FAKE_HANDLE;
}

int32_t plat_read(int16_t, void* buffer, uint16_t count)
{
    fake_file.reads++;
    if (fake_file.read_errno != 0)
        return fail(fake_file.read_errno);
    // With 10 bytes of content, 8 taken and a count of 4, this gives 2, and 0 at the end. If taken
    // passed the content's size, the difference would wrap.
    size_t given = fake_file.content.size() - fake_file.taken;
    if (given > count)
        given = count;
    if (fake_file.read_limit >= 0 && given > static_cast<size_t>(fake_file.read_limit))
        given = static_cast<size_t>(fake_file.read_limit);
    std::memcpy(buffer, fake_file.content.data() + fake_file.taken, given);
    fake_file.taken += given;
    return static_cast<int32_t>(given);
}

int32_t plat_write(int16_t, const void* buffer, uint16_t count)
{
    fake_file.writes++;
    if (fake_file.write_errno != 0)
        return fail(fake_file.write_errno);
    size_t put = count;
    // A limit of 0 makes the write return 0 without setting an error number.
    if (fake_file.write_limit >= 0 && put > static_cast<size_t>(fake_file.write_limit))
        put = static_cast<size_t>(fake_file.write_limit);
    fake_file.written.append(static_cast<const char*>(buffer), put);
    return static_cast<int32_t>(put);
}

int32_t plat_close(int16_t handle)
{
    fake_file.closes++;
    fake_file.last_closed = handle;
    if (fake_file.close_errno != 0)
        return fail(fake_file.close_errno);
    return 0;
}

int64_t plat_length(int16_t)
{
    fake_file.lengths++;
    if (fake_file.length_errno != 0)
        return fail(fake_file.length_errno);
    if (fake_file.length == LENGTH_OF_CONTENT)
        return static_cast<int64_t>(fake_file.content.size());
    return fake_file.length;
}

bool plat_exists(const char*)
{
    return fake_file.exists;
}

int plat_errno()
{
    return error_number;
}

void plat_set_errno(int number)
{
    error_number = number;
}
