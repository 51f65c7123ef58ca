// Shift search of a two-edge pattern over an edge profile.
#include "imagelib/cropdeskew/hist_position.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// The profile as searched: both profiles summed, reversed for direction -1, 0 outside.
struct SearchedProfile {
    // Heights are tested on this array alone, while the score is taken from sums, so a second
    // profile can raise a score but cannot make a position qualify.
    const int32_t* first;
    const int32_t* sums;
    int32_t n;

    int32_t at(int64_t p) const { return p < 0 || p >= n ? 0 : first[p]; }
    int64_t massAround(int64_t from, int64_t to) const
    {
        // The range is inclusive and clipped to the profile, so a window hanging over an end adds
        // just the part inside.
        int64_t total = 0;
        for (int64_t p = std::max<int64_t>(from, 0); p <= std::min<int64_t>(to, n - 1); ++p) total += sums[p];
        return total;
    }
};

int Search(const int32_t* profile, const int32_t* second, int32_t n, int32_t direction, const int32_t* pattern,
           int32_t m, int64_t limit, int32_t w, HistPosition& out)
{
    // One block holds two arrays of n values, the profile in search order and then the sums.
    CdcWorkBuffer<int32_t> work("pnHistWork");
    if (!work.allocate(2 * uint64_t(n))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(8 * uint64_t(n)));
        return kCdcNoMemory;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t src = direction == -1 ? n - 1 - i : i;
        work.p[i] = profile[src];
        work.p[n + i] = profile[src] + (second ? second[src] : 0);
    }
    const SearchedProfile prof{work.p, work.p + n, n};
    // Just the two ends of the pattern are compared; the values between them have no influence.
    const int32_t head = pattern[0], tail = pattern[m - 1];
    // The window is 2w positions wide, from s - w to s + w - 1. Outside the profile the height
    // reads as 0.
    auto startTerm = [&](int64_t s) { return prof.at(s) >= head ? prof.massAround(s - w, s + w - 1) : 0; };
    auto endTerm = [&](int64_t e) {
        return e >= 0 && e < n && prof.at(e) >= tail ? prof.massAround(e - w, e + w - 1) : 0;
    };
    int64_t best = 0;
    int64_t bestShift = 0;
    auto consider = [&](int64_t shift, int64_t score) {
        // The comparison is strict, so a zero score is not a find and a tie keeps the shift tried
        // first: the smaller one, and the positive one before its negative.
        if (score > best) best = score, bestShift = shift;
    };
    consider(0, startTerm(0) + endTerm(m - 1));
    for (int64_t s = 1; s < limit; ++s) {
        consider(s, startTerm(s) + endTerm(s + m - 1));
        // At a negative shift the pattern starts before the profile, so its end alone scores: with
        // m 100 and s 10 the end is tested at 89.
        consider(-s, endTerm(m - 1 - s));
    }
    out.found = best > 0 ? 1 : 0;
    // For direction -1 the shift counts from the far end of the profile, so it must be read
    // together with seq.
    out.pos = best > 0 ? int32_t(bestShift) : 0;
    out.seq = best > 0 ? (direction == 0 ? 1 : direction) : 0;
    return kCdcOk;
}

}  // namespace

int cdcDetectHistPosition(const int32_t* profile, const int32_t* second, int32_t n, int32_t direction,
                          const int32_t* pattern, int32_t m, int32_t limit, int32_t border, int32_t resolution,
                          HistPosition* out)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    // Half the scoring window, 0.01 inch rounded: 2 positions at a resolution of 200.
    const int32_t w = int32_t(0.01 * resolution + 0.5);
    const int64_t most = int64_t(n) - m + 2 * int64_t(border) + resolution;
    int rc = kCdcOk;
    // The pattern may be longer than the profile by up to border. This also keeps `most` at 50 or
    // above, so shift 0 is within the search.
    if (!profile || !pattern || int64_t(n) < int64_t(m) - border || direction < -1 || direction > 1 || limit < 0 ||
        border < 0 || m <= 0 || n < 1 || resolution < 50 || !out) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
        if (out) *out = HistPosition{0, 0, 0, m};
        rc = kCdcWrongParameters;
    } else {
        const int64_t searched = limit > 0 ? std::min<int64_t>(limit, most) : most;
        *out = HistPosition{0, 0, 0, m};
        rc = Search(profile, second, n, direction, pattern, m, searched, w, *out);
        // The second pass replaces the first one's empty result, and a find then carries seq -1.
        if (rc == kCdcOk && !out->found && direction == 0)
            rc = Search(profile, second, n, -1, pattern, m, searched, w, *out);
    }
    if (out) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s DoFind: %d\n", out->found);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Seq: %d\n", out->seq);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Pos: %d\n", out->pos);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Size: %d\n", out->size);
    }
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
