// A front end as scanimage --batch is: it loads the SANE backend library of the build tree
// with dlopen, opens the first scanner, sets the job's options and reads pages until the
// feeder is empty or a call fails. What it saw is kept in a plain record that can cross
// from a child process to its parent.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "tests/alloc_failures/failing_allocator.h"
#include "tests/alloc_failures/job_shapes.h"

namespace alloc_failures {

constexpr int kMaxPages = 12;

struct PageRecord {
    SANE_Parameters parameters;
    uint64_t bytes;
    uint64_t hash;  // FNV-1a of the page's bytes
};

// One job: the pages handed over whole, and the status that ended it (SANE_STATUS_GOOD
// when the feeder ran out after at least one page).
struct JobRecord {
    int pages;
    PageRecord page[kMaxPages];
    SANE_Status end;
};

// A run: the job with the chosen allocation failing, then the next job on a new handle.
struct RunRecord {
    JobRecord failing;
    JobRecord next;
    uint64_t counted;  // project allocations in the armed stretch
    FailedCaller caller;
};

// Loads the backend, the driver and image libraries and the stand-in libusb into this
// process without starting any: children forked after it take them loaded, so that a run
// spends its time on its jobs rather than on the loader's relocations.
void PreloadLibraries();

// Runs the shape's job with the point's project allocation failing, then the next job with
// none failing. Loads the backend into this process: meant for a child.
RunRecord RunShape(const JobShape& shape, const FailurePoint& point);

}  // namespace alloc_failures
