// A substitute for the platform's file handles: one file in memory whose every call
// can be made to fail with a chosen error number or to fall short, and which records
// what file access asked of it. For the faults that a real file cannot produce.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

inline constexpr int16_t FAKE_HANDLE = 5;
inline constexpr int64_t LENGTH_OF_CONTENT = INT64_MIN;

struct FakeFile {
    std::string content;  // the bytes reads deliver
    bool exists = true;  // what plat_exists answers
    int open_errno = 0;  // nonzero: the open fails with it
    int64_t length = LENGTH_OF_CONTENT;  // what plat_length answers; default: the content's size
    int length_errno = 0;  // nonzero: the length query fails with it
    int read_errno = 0;  // nonzero: every read fails with it
    int32_t read_limit = -1;  // 0 or more: no read delivers more bytes
    int write_errno = 0;  // nonzero: every write fails with it
    int32_t write_limit = -1;  // 0 or more: no write takes more bytes
    int close_errno = 0;  // nonzero: the close fails with it

    // What file access did.
    int opens = 0, reads = 0, writes = 0, closes = 0, lengths = 0;
    int last_mode = -1, last_permission = -1;
    int16_t last_closed = -1;
    size_t taken = 0;  // bytes of content read so far
    std::string written;
};

extern FakeFile fake_file;

void fake_file_reset();
