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

// A run: the open or the job (the shape's batchPages) with the chosen call failing (a
// failed open is its job's end), then the next job, which reads the rest of the feeder:
// on the same handle after a failed job, after the open made again after a failed one.
struct RunRecord {
    JobRecord failing;
    JobRecord next;
    uint64_t counted;  // project calls in the armed stretch
    FailedCaller caller;
    bool emptyList;  // sane_get_devices answered success without the scanner
};

// Loads the backend, the driver and image libraries and the stand-in libusb into this
// process without starting any: children forked after it take them loaded, so that a run
// spends its time on its jobs rather than on the loader's relocations.
void PreloadLibraries();

// Runs the shape's open (sane_init, sane_get_devices, sane_open) or job with the point's
// project call failing, then the next job with none failing, and ends with sane_exit.
// Loads the backend into this process: meant for a child.
RunRecord RunShape(const JobShape& shape, const FailurePoint& point);

}  // namespace alloc_failures
