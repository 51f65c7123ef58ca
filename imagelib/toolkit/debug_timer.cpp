// Processor-time interval timer and stopwatch.
#include <cstdio>
#include <ctime>

#include "pelvox/trusted_file.h"
#include "imagelib/toolkit/debug_output.h"

namespace {
// The marks start at 0, so a slot's first call measures from the zero point of clock().
int64_t g_marks[2] = {};
}  // namespace

int32_t zrTimerExpired(int32_t slot, int32_t limitMs)
{
    if (slot < 0 || slot > 1) return 0;
    const int64_t now = int64_t(std::clock());
    const bool expired = now - g_marks[slot] > int64_t(limitMs) * 1000;
    // The mark moves even when the limit was not passed, so calls that follow each other faster
    // than the limit keep returning 0.
    g_marks[slot] = now;
    return expired ? 1 : 0;
}

int32_t zrLogElapsed(int32_t enabled, int64_t marks[2], int32_t action, const char* path,
                     const char* label)
{
    if (!enabled) return ZR_ERR_EMPTY;
    switch (action) {
    case 1: marks[0] = int64_t(std::clock()); return ZR_SUCCESS;
    case 2: marks[1] = int64_t(std::clock()); return ZR_SUCCESS;
    // Takes the stop mark and goes on to the writing below; action 4 writes the marks as they
    // stand.
    case 8: marks[1] = int64_t(std::clock()); break;
    case 4: break;
    default: return ZR_ERR_PARAM;
    }
    FILE* file = path ? OpenTrustedStream(path, false) : nullptr;
    // A log that cannot be opened is not reported to the caller.
    if (!file) return ZR_SUCCESS;
    // A difference of 1500000 ticks is written as 1.500.
    const double seconds = double(marks[1] - marks[0]) / 1e6;
    if (label) std::fprintf(file, "%s %.3f\n", label, seconds);
    else std::fprintf(file, "%.3f\n", seconds);
    std::fclose(file);
    return ZR_SUCCESS;
}

int32_t zrDebugIdle()
{
    return ZR_SUCCESS;
}

int32_t zrDebugUnavailable()
{
    return ZR_ERR_STATE;
}
