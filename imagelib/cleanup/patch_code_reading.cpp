// KZPCRPatchCodeReader: reads the page on columns 0.4 inch apart, in groups of four,
// and settles on a pattern seen in two consecutive columns or in four columns.
#include <algorithm>
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/patch_code.h"
#include "imagelib/cleanup/patch_code_runs.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/services/allocator.h"

namespace {

constexpr uint32_t kLogSettings = 0x80000005;
constexpr int kSamples = 920;  // 4.6 inches at 200 samples per inch
constexpr int kSampleResolution = 200;
// Samples kept ahead of the first edge, 0.6 inch at 200 per inch, so that the light lead-in of a
// code is not cut off.
constexpr int kBackOff = 120;
// Smallest gray difference between nearby rows that counts as an edge.
constexpr int kEdgeContrast = 24;
constexpr int kDefaultThreshold = 80;

int inchOf(int resolution) { return int(float(resolution) + 0.5f); }

struct ColumnPlan {
    int first, spacing, count;  // count 0: the page is too narrow for one group
};

// Leaves 0.6 inch free at the left and starts half a spacing further in. For 1700 columns at 200
// dpi the spacing is 80 and the first column 160; 18 spacings round up to 20 columns, which would
// end at 1720, so one group is dropped and 16 remain. At this resolution a page needs 441 columns
// to keep a group.
ColumnPlan columnPlanOf(int width, int xResolution)
{
    const int edge = int(0.6 * xResolution + 0.5), spacing = int(0.4 * xResolution + 0.5);
    int count = ((width - 2 * edge) / spacing + 3) / 4 * 4;
    if (edge + int64_t(count) * spacing >= width) count -= 4;
    return {edge + spacing / 2, spacing, count > 0 ? count : 0};
}

// Dark/light threshold of a gray or colour page: the page's document threshold when
// one is found in 65..136, else 80. A failure of the threshold search is returned.
int thresholdOf(const uint8_t* image, int depth, int channels, int sequence, int width, int height,
                int bytesPerLine, int xResolution, int yResolution, int* threshold)
{
    *threshold = kDefaultThreshold;
    // One-bit pages are read by their bits, so no threshold has to be searched.
    if (depth == 1 && channels == 1) return 1;
    int found = 0, level = kDefaultThreshold;
    const int code = KZBGPAutoThreshold(image, depth, channels, sequence, width, height, bytesPerLine,
                                        xResolution, yResolution, 0, 0, &found, &level);
    if (code <= 0) return code;
    if (found) {
        // Caps the level at the largest sample value, 255 for depth 8, before the range test.
        level = std::min(level, (1 << depth) - 1);
        // A level outside the range is ignored without an error, and the default set at the top
        // stays in force.
        if (level >= 65 && level <= 136) {
            *threshold = level;
            MDBG(kLogSettings, "", "",
                 "[%s:%d] %s Set background threshold of KZPCRPatchCodeReader, BGThreshold=%d.\n",
                 VELTRO_HERE, level);
        }
    }
    return 1;
}

// Sightings of valid patterns across the columns.
struct Votes {
    int count[16] = {};
    // Starts at -1, which no pattern equals, so the first sighting cannot count as a repeat.
    int last = -1, inRow = 0;
    // True when p settles the page.
    bool see(int p)
    {
        ++count[p & 15];
        // The reader calls this only for valid patterns. A column without one changes nothing
        // here, so two equal sightings with an empty column between them still count as a run of
        // two.
        inRow = p == last ? inRow + 1 : 1;
        last = p;
        // Sightings of 6, 9, 6, 9, 6, 9, 6 never repeat in a row, yet the last one settles on 6
        // because it is the fourth.
        return inRow >= 2 || count[p & 15] > 3;
    }
};

}  // namespace

// Each column is sampled into runs, decoded and put to the vote, until a pattern settles or the
// columns are used up. *pattern is written on success and for a page too small; on failure it
// keeps its old value.
int KZPCRPatchCodeReader(int* pattern, const uint8_t* image, int depth, int channels,
                         int sequence, int width, int height, int bytesPerLine, int xResolution,
                         int yResolution)
{
    CLEANUP_IN(kLogCleanupKernel);
    auto leave = [](int code) {
        CLEANUP_OUT(kLogCleanupKernel, code);
        return code;
    };
    if (!image || !pattern) {
        CLEANUP_ERROR(" Wrong parameters!!");
        return leave(-10);
    }
    if ((depth != 1 && depth != 8) || (channels != 1 && channels != 3 && channels != 4) ||
        xResolution < 50 || sequence < 0 || sequence > 5 || yResolution < 50) {
        CLEANUP_ERROR(" Not support!!");
        return leave(-4);
    }
    if (height <= 0 || width <= 0 || bytesPerLine <= 0) {
        CLEANUP_ERROR(" Wrong parameters!!");
        return leave(-2);
    }
    // Calculated after the resolution check, which keeps the spacing from being zero as a divisor.
    const ColumnPlan plan = columnPlanOf(width, xResolution);
    if (width < inchOf(xResolution) || height < inchOf(yResolution) || plan.count == 0) {
        *pattern = 0;
        return leave(2);
    }
    int threshold = kDefaultThreshold;
    int code = thresholdOf(image, depth, channels, sequence, width, height, bytesPerLine, xResolution,
                           yResolution, &threshold);
    if (code <= 0) return leave(code);
    // One buffer serves all columns. The loops below leave by break, not by return, so that the
    // single release after them is reached.
    auto* runs = static_cast<int*>(pcrAllocateRetry(nullptr, kSamples * int(sizeof(int))));
    if (!runs) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! - Memory allocated failed. AllocatedSize=%u\n",
             VELTRO_HERE, unsigned(kSamples * sizeof(int)));
        return leave(-9);
    }
    Votes votes;
    int result = 0;
    code = 1;
    for (int group = 0; group < plan.count / 4 && !result && code > 0; ++group) {
        bool sighted = false;
        for (int k = 0; k < 4 && !result; ++k) {
            // Moves the column down to a multiple of 8, the first column of a byte on a one-bit
            // page.
            const int x = (plan.first + (group * 4 + k) * plan.spacing) & ~7;
            // The sampler writes nothing for rows below the page, so values from the previous
            // column must be cleared; the zeros also mark the end of the runs.
            std::memset(runs, 0, kSamples * sizeof(int));
            int found = 0;
            const int t = pcrGetLineProjectData(x, runs, kSamples, kBackOff, image, depth, channels, sequence,
                                                width, height, bytesPerLine, yResolution, kSampleResolution,
                                                kEdgeContrast, threshold);
            if (t <= 0) code = t;
            // Zero and negative codes end the whole search, while a column without an edge just
            // passes on to the next one.
            if (t != 1) {
                if (t <= 0) break;
                continue;
            }
            // In samples: narrow bars of 10 to 15, pitches within 6 of their mean and bars within
            // 12 of their expected length. A drawn narrow bar of 0.0625 inch is 12.5 samples.
            const int u = pcrCheckPatchCode(&found, runs, kSamples, kSampleResolution, 10, 15, 6, 12);
            if (u <= 0) {
                code = u;
                break;
            }
            if (u != 1) continue;
            if (pcrIsValidPattern(found)) {
                sighted = true;
                if (votes.see(found)) result = found;
            } else if (k == 1 && !sighted) {
                break;  // a blank start of the group: skip its last two columns
            }
        }
    }
    FreeMemoryInternal(runs);
    if (code <= 0) return leave(code);
    *pattern = result;
    MDBG(kLogCleanupKernel, "", "", "[%s:%d] %s Patch Code Type: %d\n", VELTRO_HERE, result);
    // A page without a settled code is a success as well, with pattern 0.
    return leave(1);
}
