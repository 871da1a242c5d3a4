#include "tests/fakes/recording_out.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "platform/out.h"

std::string recorded_out;
std::string recorded_kinds;
int fatal_calls;

void plat_stdout_write(const char* bytes, size_t count, StdoutKind kind)
{
    recorded_out.append(bytes, count);
    recorded_kinds.append(count, kind == TEXT_OWN ? 'o' : 'u');
}

void plat_exit(int code)
{
    std::fwrite(recorded_out.data(), 1, recorded_out.size(), stdout);
    std::exit(code);
}

void counting_exit()
{
    fatal_calls++;
}

void console_restart(void (*exit_handler)())
{
    recorded_out.clear();
    recorded_kinds.clear();
    fatal_calls = 0;
    msg_hook = msg_hook_clear;
    verbosity = 0;
    fatal_exit = exit_handler;
    error_state = 0;
    keep_going = 0;
}
