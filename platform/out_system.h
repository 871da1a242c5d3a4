// What each system's standard output does for the shared output layer
// (platform/out.cpp): it gets standard output ready and says how the bytes must be
// shaped there, then sends bytes as they are. The shaping, the waiting and the
// bookkeeping of failures are shared; nothing here calls back into them.
#pragma once

#include <cstddef>

struct StdoutForm {
    bool own_in_utf8;  // our own texts go out in UTF-8 rather than as code page 866
    size_t block;  // how many bytes may wait before they are sent; 0: none wait
};

// Each LF goes out as CR LF, as text-mode output does on this system; a file piece
// passed through standard output goes out as it is.
extern const bool PLAT_LF_AS_CR_LF;

// Called once, before the first byte: readies standard output and tells its form.
StdoutForm plat_stdout_prepare();
// Writes all bytes to standard output as they are. Returns 0, or the system's error
// number of the write that failed; *done tells how many went out.
int plat_stdout_send(const char* bytes, size_t count, size_t* done);
// Writes all bytes to standard error as they are, in one write where it can; a failure
// there is ignored.
void plat_stderr_send(const char* bytes, size_t count);
// True when a failed write of standard output found no more room (the disk, a quota,
// the file size limit): a file piece passed there then counts as a short write.
bool plat_stdout_no_room(int error);
