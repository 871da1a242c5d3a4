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

void plat_stdout_flush_waiting()
{
    if (waiting_count > 0)
        send(waiting, waiting_count);
    waiting_count = 0;
}

void plat_stdout_wait(const char* bytes, size_t count)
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
            plat_stdout_flush_waiting();
    }
}

static void prepare()
{
    out_ready = true;
    own_in_utf8 = plat_stdout_prepare(&block);
    if (block > LARGEST_BLOCK)
        block = LARGEST_BLOCK;
    if (block > 0)
        std::atexit(plat_stdout_flush_waiting);  // a program that returns from main has its output written
}

void plat_stdout_write(const char* bytes, size_t count, StdoutKind kind)
{
    if (!out_ready)
        prepare();
    if (count == 0)
        return;
    if (kind == TEXT_OWN && own_in_utf8)
        cp866_put_utf8(bytes, count, plat_stdout_put);
    else
        plat_stdout_put(bytes, count);
}

int plat_stdout_flush()
{
    plat_stdout_flush_waiting();
    return first_failure;
}

void plat_exit(int code)
{
    plat_stdout_flush();
    std::exit(code);
}
