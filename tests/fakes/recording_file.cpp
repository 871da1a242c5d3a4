/*
 * Keeps a test's view of file access in recorded_file, which the test sets up and inspects, while
 * the current error number and the running byte total stay private to this code. An open or a
 * write reads its settings there and leaves its trace beside them. The reset restores all three,
 * so it belongs before each test, or earlier names, pieces and error numbers carry over.
 */
#include "tests/fakes/recording_file.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

const int PLAT_READ_ONLY = O_RDONLY;
const int PLAT_WRITE_ONLY = O_WRONLY;
const int PLAT_READ_WRITE = O_RDWR;
const int PLAT_CREATE = O_CREAT;
const int PLAT_TRUNCATE = O_TRUNC;

RecordedFile recorded_file;
static int error_number;
static size_t recorded_count;

// Far beyond what any test has the writer write: a writer that writes without end
// fails its test at once instead of taking the machine's memory.
inline constexpr size_t RECORDED_AT_MOST = 16 << 20;

void recorded_file_reset()
{
    recorded_file = RecordedFile{};
    error_number = 0;
    recorded_count = 0;
}

std::string recorded_bytes()
{
    std::string bytes;
    for (const std::string& piece : recorded_file.pieces)
        bytes += piece;
    return bytes;
}

int16_t plat_open(const char* name, int mode, int permission)
{
    // Noted before the failure check, so a refused open appears in names as well.
    recorded_file.names.push_back(name);
    recorded_file.last_mode = mode;
    recorded_file.last_permission = permission;
    if (recorded_file.open_errno != 0) {
        error_number = recorded_file.open_errno;
        return -1;
    }
    return RECORDED_HANDLE;
}

int32_t plat_read(int16_t, void*, uint16_t)
{
    return 0;
}

int32_t plat_write(int16_t, const void* buffer, uint16_t count)
{
    int64_t put = count;
    // With room 5, a write of 8 bytes records 5 and leaves room 0; the next records an empty piece
    // and returns 0, not -1.
    if (recorded_file.room >= 0 && put > recorded_file.room)
        put = recorded_file.room;
    // Since put was cut to the room, this stops at 0 and cannot slip to -1, which would mean no
    // limit.
    if (recorded_file.room >= 0)
        recorded_file.room -= put;
    recorded_file.pieces.emplace_back(static_cast<const char*>(buffer), static_cast<size_t>(put));
    recorded_count += static_cast<size_t>(put);
    if (recorded_count > RECORDED_AT_MOST) {
        std::fprintf(stderr, "recording_file: more than %zu bytes written: a writer without end\n",
                     RECORDED_AT_MOST);
        std::abort();
    }
    return static_cast<int32_t>(put);
}

int32_t plat_close(int16_t handle)
{
    recorded_file.closed.push_back(handle);
    return 0;
}

int64_t plat_length(int16_t)
{
    return 0;
}

bool plat_exists(const char*)
{
    return false;
}

int plat_errno()
{
    return error_number;
}

void plat_set_errno(int number)
{
    error_number = number;
}
