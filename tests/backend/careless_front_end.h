// A careless front end: a numbered random sequence of SANE calls on the emulated scanner,
// every entry point and option, with values in and out of their constraints, starts
// twice, reads before a start and after the end of file, option changes within a page,
// sane_exit with the handle open, calls on handles that are not the open one; then a clean
// page on a fresh handle. Each call is held to what the SANE standard promises a front end,
// and the first rule broken is kept with the calls before it.
#pragma once

#include <sane/sane.h>

#include <cstdint>

namespace careless {

struct CleanPage {
    SANE_Status end;  // SANE_STATUS_EOF when the page was read whole
    SANE_Parameters parameters;
    uint64_t bytes;
    uint64_t hash;  // FNV-1a of the page's bytes
};

struct SequenceRecord {
    uint64_t number;
    int calls;         // calls the sequence made
    char fault[4096];  // the first rule broken and the calls before it, or ""
    CleanPage clean;
};

// Sequences run in turn in one process: its leak check, which costs far more than a
// sequence, then covers them all.
constexpr int kBatch = 8;
struct BatchRecord {
    int sequences;
    SequenceRecord each[kBatch];
};

// Loads the driver and image libraries into this process without starting them: children
// forked after it take them loaded.
void PreloadLibraries();

// The clean page alone, from sane_init to sane_exit: what a fresh process scans.
CleanPage ScanCleanPage();

// The sequences of the numbers (at most kBatch), each followed by the clean page on a fresh
// handle and sane_exit. Meant for a child process: the backend state a sequence leaves is
// the process's.
BatchRecord RunSequences(const uint64_t* numbers, int count);

bool SamePage(const CleanPage& a, const CleanPage& b);

// Every entry point that takes a handle, called on a handle that is not the open one: a
// closed handle, a pointer never opened, a handle closed before the open of the one that is
// open. Each call must be refused without a look at the handle, and a scanner open at the
// call must scan the clean page after it. The first fault, or "".
struct ForeignRecord {
    int rows;
    char fault[4096];
};
ForeignRecord RunForeignHandleRows();

}  // namespace careless
