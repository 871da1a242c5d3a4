// A substitute for the platform's standard output: everything the console prints is
// appended to recorded_out instead, so that a test reads the exact bytes. It also
// puts the console back as a program starts with it, for each test.
#pragma once

#include <string>

extern std::string recorded_out;
// For each byte of recorded_out, whose it is: 'o' for a text of ours, 'u' for the user's.
extern std::string recorded_kinds;

// A fatal_exit that counts its calls in fatal_calls and returns, so that a test goes
// on after a report.
extern int fatal_calls;
void counting_exit();

// The console state as a program starts with it, nothing recorded yet, fatal_calls 0,
// and exit_handler as fatal_exit.
void console_restart(void (*exit_handler)() = counting_exit);
