/*
 * Collects what the console prints in global strings that tests compare, and lets a test choose
 * what a flush reports and which name means standard output. console_restart() must run before
 * each test, as the strings and the console's own variables outlast it.
 */
#include "tests/fakes/recording_out.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "platform/out.h"

std::string recorded_out;
std::string recorded_kinds;
std::string recorded_err;
int stdout_failure;
std::string stdout_name;
int fatal_calls;

const int16_t PLAT_STDOUT_HANDLE = 30001;

void plat_stdout_write(const char* bytes, size_t count, StdoutKind kind)
{
    recorded_out.append(bytes, count);
    // One letter per byte keeps both strings the same length, so an index in one fits the other.
    recorded_kinds.append(count, kind == TEXT_OWN ? 'o' : 'u');
}

int plat_stdout_flush()
{
    return stdout_failure;
}

void plat_stderr_write(const char* bytes, size_t count)
{
    recorded_err.append(bytes, count);
}

void plat_exit(int code)
{
    // The process ends here, so the recorded text goes to the real streams, or it would be lost.
    std::fwrite(recorded_out.data(), 1, recorded_out.size(), stdout);
    std::fwrite(recorded_err.data(), 1, recorded_err.size(), stderr);
    std::exit(code);
}

bool plat_stdout_named(const char* name)
{
    // Without the first check an empty name would match when none is set.
    return !stdout_name.empty() && stdout_name == name;
}

int32_t plat_stdout_pass(const void* bytes, uint16_t count, int*)
{
    recorded_out.append(static_cast<const char*>(bytes), count);
    recorded_kinds.append(count, 't');
    return count;
}

void counting_exit()
{
    fatal_calls++;
}

void console_restart(void (*exit_handler)())
{
    recorded_out.clear();
    recorded_kinds.clear();
    recorded_err.clear();
    stdout_failure = 0;
    stdout_name.clear();
    fatal_calls = 0;
    msg_hook = msg_hook_clear;
    verbosity = 0;
    fatal_exit = exit_handler;
    error_state = 0;
    keep_going = 0;
    msg_answer_end = nullptr;
}
