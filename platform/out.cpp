#include "platform/out.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp866_utf8.h"
#include "platform/out_system.h"

// Standard output that is no terminal waits here until a block is full. The program
// keeps the buffer itself, so that the bytes and their order are the same with every
// C library, and so that it knows what failed.
inline constexpr size_t LARGEST_BLOCK = 8192;
static char waiting[LARGEST_BLOCK];
static size_t waiting_count;
static size_t block;  // 0: nothing waits
static int first_failure;  // error number of the first write of standard output that failed
static bool out_ready;
static bool own_in_utf8;  // our own texts go out in UTF-8

static void send(const char* bytes, size_t count)
{
    size_t done;
    int failure = plat_stdout_send(bytes, count, &done);
    if (failure != 0 && first_failure == 0)
        first_failure = failure;
}

static void flush_waiting()
{
    if (waiting_count > 0)
        send(waiting, waiting_count);
    waiting_count = 0;
}

static void wait(const char* bytes, size_t count)
{
    if (block == 0) {
        send(bytes, count);
        return;
    }
    while (count > 0) {
        size_t room = block - waiting_count;
        size_t taken = count < room ? count : room;
        std::memcpy(waiting + waiting_count, bytes, taken);
        waiting_count += taken;
        bytes += taken;
        count -= taken;
        if (waiting_count == block)
            flush_waiting();
    }
}

// The bytes in the system's own form. With CR LF line ends, the bytes between line
// ends pass as they come, so that no UTF-8 character is split between two writes to
// a console, where nothing waits.
static void put(const char* bytes, size_t count)
{
    if (!PLAT_LF_AS_CR_LF) {
        wait(bytes, count);
        return;
    }
    const char* end = bytes + count;
    while (bytes < end) {
        const auto* line_end =
            static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
        const char* stop = line_end != nullptr ? line_end : end;
        if (stop > bytes)
            wait(bytes, static_cast<size_t>(stop - bytes));
        if (line_end == nullptr)
            return;
        wait("\r\n", 2);
        bytes = line_end + 1;
    }
}

static void prepare()
{
    out_ready = true;
    StdoutForm form = plat_stdout_prepare();
    own_in_utf8 = form.own_in_utf8;
    block = form.block < LARGEST_BLOCK ? form.block : LARGEST_BLOCK;
    if (block > 0)
        std::atexit(flush_waiting);  // a program that returns from main has its output written
}

void plat_stdout_write(const char* bytes, size_t count, StdoutKind kind)
{
    if (!out_ready)
        prepare();
    if (count == 0)
        return;
    if (kind == TEXT_OWN && own_in_utf8)
        cp866_put_utf8(bytes, count, put);
    else
        put(bytes, count);
}

int plat_stdout_flush()
{
    flush_waiting();
    return first_failure;
}

// The line goes out in one write where the system can; a longer text is cut.
void plat_stderr_write(const char* bytes, size_t count)
{
    char line[512];
    size_t length = 0;
    for (size_t i = 0; i < count && length + 2 <= sizeof line; i++) {
        if (bytes[i] == '\n' && PLAT_LF_AS_CR_LF)
            line[length++] = '\r';
        line[length++] = bytes[i];
    }
    plat_stderr_send(line, length);
}

// As a file's write: no more room is a short count. The piece passes as it is: a
// table file's rows already end with CR LF.
int32_t plat_stdout_pass(const void* bytes, uint16_t count, int* error)
{
    if (!out_ready)
        prepare();
    flush_waiting();
    size_t done;
    int failure = plat_stdout_send(static_cast<const char*>(bytes), count, &done);
    if (failure != 0 && !plat_stdout_no_room(failure)) {
        *error = failure;
        return -1;
    }
    return static_cast<int32_t>(done);
}

void plat_exit(int code)
{
    plat_stdout_flush();
    std::exit(code);
}
