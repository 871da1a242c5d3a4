#include "tests/fakes/seam_faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {
struct Fault {
    char entry[64] = "";  // empty: no fault chosen
    long call = 0;
    int number = 0;
};
}  // namespace

static SeamEntry* called;  // the entries called so far, the last first
static bool report_set;

// Each kind's errors in the system's numbering: what the system's calls below the
// entry give for such a call.
static std::vector<int> errors_of(SeamErrors errors)
{
#ifdef _WIN32
    const int missing = ERROR_FILE_NOT_FOUND, denied = ERROR_ACCESS_DENIED,
              too_many = ERROR_TOO_MANY_OPEN_FILES;
    const int no_memory = ERROR_NOT_ENOUGH_MEMORY, full = ERROR_DISK_FULL, io = ERROR_CRC;
    const int interrupted = ERROR_OPERATION_ABORTED, no_reader = ERROR_NO_DATA, bad = ERROR_INVALID_HANDLE;
    const std::vector<int> open = {
        missing, ERROR_PATH_NOT_FOUND, denied, ERROR_SHARING_VIOLATION, too_many, no_memory, full, io};
#else
    const int missing = ENOENT, denied = EACCES, too_many = EMFILE, no_memory = ENOMEM, full = ENOSPC,
              io = EIO;
    const int interrupted = EINTR, no_reader = EPIPE, bad = EBADF;
    const std::vector<int> open = {missing, denied, too_many, ENFILE, no_memory, full, io, interrupted};
#endif
    switch (errors) {
    case SEAM_NO_FAULT:
        break;
    case SEAM_OPEN:
        return open;
    case SEAM_READ:
        return {io, interrupted};
    case SEAM_WRITE:
        return {full, io, interrupted, no_reader};
    case SEAM_CLOSE:
        return {io, interrupted, full};
    case SEAM_LENGTH:
        return {io, no_memory};
    case SEAM_HEAP:
        return {no_memory};
    case SEAM_STANDARD_OUTPUT:
        return {no_reader, full, io, bad};
    case SEAM_WAIT:
        return {interrupted};
    }
    return {};
}

bool seam_no_room(int error)
{
#ifdef _WIN32
    return error == ERROR_DISK_FULL;
#else
    return error == ENOSPC;
#endif
}

static Fault chosen_fault()
{
    Fault fault;
    if (FILE* file = std::fopen(".seam-fault", "r")) {
        if (std::fscanf(file, "%63s %ld %d", fault.entry, &fault.call, &fault.number) != 3)
            fault.entry[0] = '\0';
        std::fclose(file);
    }
    return fault;
}

static void write_report()
{
    FILE* file = std::fopen(".seam-counts", "w");
    if (file == nullptr)
        return;
    for (const SeamEntry* entry = called; entry != nullptr; entry = entry->next) {
        std::fprintf(file, "%s %ld", entry->name, entry->calls);
        for (int number : errors_of(entry->errors))
            std::fprintf(file, " %d", number);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

static void mark_hit()
{
    if (FILE* file = std::fopen(".seam-hit", "w"))
        std::fclose(file);
}

int seam_call(SeamEntry& entry)
{
    static const Fault fault = chosen_fault();
    if (!report_set) {
        report_set = true;
        if (fault.entry[0] == '\0')
            std::atexit(write_report);  // registered first, so it runs after every other
    }
    if (!entry.listed) {
        entry.listed = true;
        entry.next = called;
        called = &entry;
    }
    if (++entry.calls != fault.call || std::strcmp(entry.name, fault.entry) != 0)
        return 0;
    mark_hit();
    return fault.number;
}
