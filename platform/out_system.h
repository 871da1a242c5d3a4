// What each system's standard output gives the shared output layer (platform/out.cpp):
// how to get standard output ready, and how to write bytes to it.
#pragma once

#include <cstddef>

// Called once, before the first byte: readies standard output and tells whether our
// own texts go out there in UTF-8 rather than as their code page 866 bytes.
bool plat_stdout_prepare();
// Writes bytes to standard output as they are, in the system's own way.
void plat_stdout_put(const char* bytes, size_t count);
