// The jobs the allocation-failure table runs: what the emulated scanner holds and what the
// front end asks for. Each shape names one road a page takes through the threads of a job.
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
    // The failures land in sane_open rather than in the job.
    bool failInOpen = false;
    // Allocations failed between the first and the last few of a job too long to fail
    // each: fewer where a run costs more.
    int sampled = 12;
};

std::vector<JobShape> JobShapes();

inline void PrintTo(const JobShape& shape, std::ostream* out) { *out << shape.name; }

}  // namespace alloc_failures
