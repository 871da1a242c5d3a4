// A substitute for the platform's standard output: everything the console prints is
// appended to recorded_out instead, so that a test reads the exact bytes.
#pragma once

#include <string>

extern std::string recorded_out;
