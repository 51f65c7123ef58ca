// A scan job through the SANE entry points in a child process, with the real driver and
// image library on the emulated scanner: the pages it hands out, how it ended and the
// memory it took at its peak (without the leak check of tests/child_runs, which would
// cost each row more than its job), so that a row whose lie hangs, crashes or costs gigabytes
// ends only itself and says so.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jobrun {

struct Job {
    std::string profile;
    const char* mode = "Gray";
    const char* source = "ADF Front";
    int dpi = 300;
    double widthMm = 25.4;
    double lengthMm = 25.4;
    int pagesAtMost = 8;
    int cancelAfterMs = -1;  // a sane_cancel from another thread this long after the open
};

struct Page {
    SANE_Parameters p{};
    std::vector<SANE_Byte> bytes;  // what the reads gave up to the page's end
    SANE_Status end = SANE_STATUS_GOOD;  // the status the reads ended with (EOF: whole)

    bool Whole() const;
    const SANE_Byte* Line(uint32_t y) const { return bytes.data() + size_t(y) * size_t(p.bytes_per_line); }
};

struct Outcome {
    std::string failure;  // the child's crash, hang or exit, or the step it could not take
    std::vector<Page> pages;  // each page started, in order
    SANE_Status end = SANE_STATUS_GOOD;  // the start that ended the job, or the failed read's
    uint64_t peakGrowth = 0;  // bytes of resident memory the job added at its peak
};

// Loads the libraries a child's job loads, once for every child.
void Preload(const std::vector<const char*>& files);

// Runs the job in a child, against the drivers of DRIVER_DIR and the image library of
// VELTRO_DIR with the model file of MODEL_FILE_DIR, bounded as a row of a lie table is
// (row_bounds.h): a job with a cancel must end within the few seconds a cancel may take.
Outcome Run(const Job& job);

// The job ended within its bound and its peak memory stayed under the rows' ceiling.
void ExpectBounded(const Outcome& o);

std::string Describe(const Outcome& o);

// A status a front end can show the user: an error of the job, not running out of memory.
bool Readable(SANE_Status st);

}  // namespace jobrun
