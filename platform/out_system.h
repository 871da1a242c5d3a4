// What each system's standard output gives the shared output layer (platform/out.cpp),
// and the shared buffer it hands its bytes to.
#pragma once

#include <cstddef>

// Called once, before the first byte: readies standard output, tells whether our own
// texts go out there in UTF-8 rather than as their code page 866 bytes, and sets
// *block to how many bytes may wait before they are written (0: none wait, as on a
// terminal or a console).
bool plat_stdout_prepare(size_t* block);
// Writes all bytes to standard output as they are. Returns 0, or the system's error
// number of the write that failed; *done tells how many went out.
int plat_stdout_send(const char* bytes, size_t count, size_t* done);
// Takes the bytes the programs write, in the system's own form (on Windows each LF
// as CR LF), and hands them to plat_stdout_wait().
void plat_stdout_put(const char* bytes, size_t count);

// Shared: keeps bytes waiting until a block is full, then sends it.
void plat_stdout_wait(const char* bytes, size_t count);
// Shared: sends what is waiting.
void plat_stdout_flush_waiting();
