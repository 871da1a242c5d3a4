// The fault platform of the seam sweep: every entry that the system's side of the
// platform offers (platform/posix/ or platform/windows/, and the heap) is reached
// through a wrapper that counts its calls, and fails the one call that the sweep
// chooses with an error number its kind of call can give.
//
// The code above the seam (the programs, the modules and the shared platform) is
// compiled for the swept copies with each entry's name plat_X turned into seam_plat_X
// (tests/seam_sweep.cmake), and the wrappers (tests/fakes/seam_*.cpp, one per concern)
// define seam_plat_X over the real plat_X. An entry added to the platform's headers
// therefore leaves the swept copies unlinked until its wrapper names its kind.
//
// The sweep talks to a copy through files in its working directory, outside the seam:
//   .seam-fault   "ENTRY N NUMBER": the N-th call of ENTRY fails with NUMBER; no file,
//                 no fault
//   .seam-hit     made when that call has failed
//   .seam-counts  written at exit: a line "ENTRY CALLS NUMBER..." for every entry
//                 called, with the error numbers its kind can give
#pragma once

#include <cstddef>

// What a kind of call can fail with; the numbers themselves are each system's own.
enum SeamErrors {
    SEAM_NO_FAULT,  // no failure to give: a question, a reading, a step that cannot fail
    SEAM_OPEN,
    SEAM_READ,
    SEAM_WRITE,
    SEAM_CLOSE,
    SEAM_LENGTH,
    SEAM_HEAP,
    SEAM_STANDARD_OUTPUT,  // a write of standard output or standard error
    SEAM_WAIT,  // a wait that is cut short
};

struct SeamEntry {
    const char* name;
    SeamErrors errors;
    long calls = 0;
    SeamEntry* next = nullptr;  // the entries called so far, for the report
    bool listed = false;
};

// Counts a call of entry. Returns 0, or the error number the call must fail with.
int seam_call(SeamEntry& entry);

// The wrapper of an entry: `if (int error = SEAM_FAULT(plat_open, SEAM_OPEN))`.
#define SEAM_FAULT(name, errors)                                                                             \
    [] {                                                                                                     \
        static SeamEntry seam_entry{#name, errors};                                                          \
        return seam_call(seam_entry);                                                                        \
    }()

// A disk that is full: the errors that a write gives as a short count.
bool seam_no_room(int error);
