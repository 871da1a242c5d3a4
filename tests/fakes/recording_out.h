// A substitute for the platform's standard output: everything the console prints is
// appended to recorded_out instead, so that a test reads the exact bytes. It also
// puts the console back as a program starts with it, for each test.
#pragma once

#include <string>

extern std::string recorded_out;
// For each byte of recorded_out, whose it is: 'o' for a text of ours, 'u' for the user's,
// 't' for a piece of an output file written through standard output.
extern std::string recorded_kinds;
// What went to standard error.
extern std::string recorded_err;
// The error number that plat_stdout_flush() reports, as if a write had failed; 0: none.
extern int stdout_failure;
// The name that stands for standard output, as /dev/stdout does; empty: none.
extern std::string stdout_name;

// A fatal_exit that counts its calls in fatal_calls and returns, so that a test goes
// on after a report.
extern int fatal_calls;
void counting_exit();

// The console state as a program starts with it, nothing recorded yet, fatal_calls 0,
// and exit_handler as fatal_exit; standard output writes, and no name stands for it.
void console_restart(void (*exit_handler)() = counting_exit);
