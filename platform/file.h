// File handles and error numbers. Handles are small signed numbers; every negative one
// stands for a file that is not open. Errors leave their number for plat_errno(), in
// the system's own numbering: errno on Linux (ENOENT, EACCES, ...), the system error
// codes on Windows, which are those of DOS (2 file not found, 5 access denied, ...).
// plat_error_kind() tells which of them the messages name in words. Files are always
// read and written in binary: bytes pass unchanged.
#pragma once

#include <cstdint>

// Open flags in the system's own encoding.
extern const int PLAT_READ_ONLY;
extern const int PLAT_WRITE_ONLY;
extern const int PLAT_READ_WRITE;
extern const int PLAT_CREATE;
extern const int PLAT_TRUNCATE;
// Permission of a created file: an ordinary read-write file, less the umask.
inline constexpr int PLAT_ORDINARY_FILE = 0666;

// Opens name; a directory is refused (EISDIR; on Windows
// access denied). Returns the handle or -1. Opened for
// reading, a stream without a length of its own (a pipe, a FIFO, a terminal, a file
// that reports a size of 0) is read to its end at once, and answers as a file of those
// bytes; a pipe or a FIFO opened again answers with the same bytes, without waiting.
int16_t plat_open(const char* name, int mode, int permission);
// Reads up to count bytes; returns the number read (0 at the end) or -1.
int32_t plat_read(int16_t handle, void* buffer, uint16_t count);
// Writes count bytes; returns the number written, fewer when the disk is full, or -1.
int32_t plat_write(int16_t handle, const void* buffer, uint16_t count);
// Returns 0, or -1 on failure.
int32_t plat_close(int16_t handle);
// Length in bytes of an open file, or -1.
int64_t plat_length(int16_t handle);
// True when name names an existing file.
bool plat_exists(const char* name);

int plat_errno();
void plat_set_errno(int number);

// The failures that the messages name in words, and those that a write of standard
// output tells apart; every other number is shown by its digits.
enum PlatErrorKind {
    PLAT_ERROR_OTHER,
    PLAT_ERROR_MISSING,  // no such file, or no such directory on its path
    PLAT_ERROR_NOT_DIRECTORY,  // a plain file stands where the path needs a directory
    PLAT_ERROR_TOO_MANY,  // no handle is free
    PLAT_ERROR_DENIED,  // no access, a directory, a bad handle
    PLAT_ERROR_NO_MEMORY,
    PLAT_ERROR_DISK_FULL,  // no more room: the disk, a quota, the file size limit
    PLAT_ERROR_NO_READER,  // a pipe whose reader has gone
};

PlatErrorKind plat_error_kind(int number);
