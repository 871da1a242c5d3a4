/*
 * Decides for each wrapped call whether it must fail. The first seam_call reads the chosen fault,
 * which then holds for the whole run. Each call raises its entry's count, and the count and name
 * are compared with the choice. Without a chosen fault the run ends by writing the counts; with
 * one it writes no counts, only the hit mark if that call is reached.
 */
#include "tests/fakes/seam_faults.h"

#include <algorithm>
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

// Links the entries themselves, without copies; they are static objects of the wrappers, so the
// pointers still hold when the report runs at exit.
static SeamEntry* called;  // the entries called so far, the last first
static bool report_set;

// Each kind's errors in the system's numbering: what the system's calls below the
// entry give for such a call.
#ifdef _WIN32
static const std::vector<int> OPEN_ERRORS = {
    ERROR_FILE_NOT_FOUND,      ERROR_PATH_NOT_FOUND,    ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
    ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_DISK_FULL,     ERROR_CRC};
static const int NO_MEMORY = ERROR_NOT_ENOUGH_MEMORY, IO = ERROR_CRC, INTERRUPTED = ERROR_OPERATION_ABORTED;
static const int NO_READER = ERROR_NO_DATA, BAD_HANDLE = ERROR_INVALID_HANDLE;
// A pipe whose reader has gone, as Windows tells it, and as wine does.
static const std::vector<int> READER_GONE = {ERROR_NO_DATA, ERROR_PIPE_NOT_CONNECTED};
static const std::vector<int> NO_ROOM = {ERROR_DISK_FULL};
#else
static const std::vector<int> OPEN_ERRORS = {ENOENT, ENOTDIR, EACCES, EMFILE, ENFILE,
                                             ENOMEM, ENOSPC,  EIO,    EINTR};
static const int NO_MEMORY = ENOMEM, IO = EIO, INTERRUPTED = EINTR, NO_READER = EPIPE, BAD_HANDLE = EBADF;
static const std::vector<int> READER_GONE = {EPIPE};
// Beyond a full disk, a quota and the file size limit leave no room either.
static const std::vector<int> NO_ROOM = {ENOSPC, EDQUOT, EFBIG};
#endif

// Takes its list by value, so the shared lists stay as they are.
static std::vector<int> with_no_room(std::vector<int> errors)
{
    errors.insert(errors.end(), NO_ROOM.begin(), NO_ROOM.end());
    return errors;
}

static std::vector<int> errors_of(SeamErrors errors)
{
    switch (errors) {
    // Leads to the empty list at the end: the report line then has only the name and the count.
    case SEAM_NO_FAULT:
        break;
    case SEAM_OPEN:
        return OPEN_ERRORS;
    case SEAM_READ:
        return {IO, INTERRUPTED};
    case SEAM_WRITE:
        return with_no_room({IO, INTERRUPTED, NO_READER});
    case SEAM_CLOSE:
        return {IO, INTERRUPTED, NO_ROOM[0]};
    case SEAM_LENGTH:
        return {IO, NO_MEMORY};
    case SEAM_HEAP:
        return {NO_MEMORY};
    case SEAM_STANDARD_OUTPUT: {
        std::vector<int> standard_output = with_no_room({IO, BAD_HANDLE});
        standard_output.insert(standard_output.end(), READER_GONE.begin(), READER_GONE.end());
        return standard_output;
    }
    case SEAM_WAIT:
        return {INTERRUPTED};
    }
    return {};
}

// Lets the write wrapper tell a full disk, answered with a short count, from errors answered with
// -1.
bool seam_no_room(int error)
{
    return std::find(NO_ROOM.begin(), NO_ROOM.end(), error) != NO_ROOM.end();
}

static Fault chosen_fault()
{
    Fault fault;
    if (FILE* file = std::fopen(".seam-fault", "r")) {
        // The width 63 leaves a byte of entry for the terminator. Fewer than three values clear
        // the name again, so an incomplete line counts as no fault.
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
    // The newest entry heads the list, so the lines come in reverse order of first use.
    for (const SeamEntry* entry = called; entry != nullptr; entry = entry->next) {
        std::fprintf(file, "%s %ld", entry->name, entry->calls);
        for (int number : errors_of(entry->errors))
            std::fprintf(file, " %d", number);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

// The file stays empty; that it exists is the whole message.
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
    // The count rises first, so calls of other entries are counted too. With "plat_read 2 5" the
    // first plat_read gets 0, the second 5 and the third 0 again: one call fails. Counts start at
    // 1, so the default call 0 matches nothing.
    if (++entry.calls != fault.call || std::strcmp(entry.name, fault.entry) != 0)
        return 0;
    mark_hit();
    return fault.number;
}
