// The jobs the allocation-failure table runs: what the emulated scanner holds and what the
// front end asks for. Each shape names one road a page takes through the threads of a job;
// one shape fails the calls of the open instead.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace alloc_failures {

struct JobShape {
    const char* name;
    std::string profile;  // the emulator's profile
    const char* mode;     // the SANE options
    const char* source;
    int dpi;
    double widthMm;
    double lengthMm;
    // The failures land in the open (sane_init, sane_get_devices, sane_open) rather than
    // in the job.
    bool failInOpen = false;
    // Every call fails in turn (the open); else the first and last few and this many
    // between: fewer where a run costs more.
    bool failEach = false;
    int sampled = 12;
    // Pages of a job, as scanimage --batch-count takes them; the feeder holds the sheets
    // of two jobs.
    int batchPages = 0;
};

std::vector<JobShape> JobShapes();

inline void PrintTo(const JobShape& shape, std::ostream* out) { *out << shape.name; }

}  // namespace alloc_failures
