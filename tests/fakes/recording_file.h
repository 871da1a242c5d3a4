// A substitute for the platform's file handles that keeps every write in memory as
// its own piece, with its exact size, so that a test sees where the writer cut its
// output. Opens succeed with one handle unless a test makes them fail; a disk of
// limited room takes writes short once it is full, as a full disk does. Reads find
// an empty file. A writer that writes more than 16 MiB in all ends the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

inline constexpr int16_t RECORDED_HANDLE = 7;

struct RecordedFile {
    int open_errno = 0;  // nonzero: the open fails with it
    int64_t room = -1;  // 0 or more: bytes the disk still takes; -1: no limit
    std::vector<std::string> pieces;  // what each write put on the disk, in order
    std::vector<std::string> names;  // one per open
    int last_mode = -1, last_permission = -1;
    std::vector<int16_t> closed;  // the handles closed, in order
};

extern RecordedFile recorded_file;

void recorded_file_reset();
// Everything written, the pieces joined.
std::string recorded_bytes();
