// Background level detection. The first and last sample rows are cut into fifths; the
// middle fifths are never measured. A segment of pure black or pure white decides at
// once; otherwise the segments whose extremes agree within 4 give the band, and a
// colourful run of the source beside the border rules a backing out.
#include "imagelib/threshold/background_level.h"

#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/engine_state.h"

#include <algorithm>
#include <cstdlib>

namespace orvel {
namespace {

constexpr int kSegments = 10;
constexpr int kNone = 7;  // a middle fifth: never measured
constexpr int kMeasured[] = {0, 1, 3, 4, 5, 6, 8, 9};

bool within(int64_t a, int64_t b, int64_t d) { return std::llabs(a - b) <= d; }

struct Segments {
    int64_t maxbk[kSegments] = {};
    int64_t minbk[kSegments] = {};
};

Segments measureSegments(const uint8_t* sample, int64_t cols, int64_t rows, int64_t g)
{
    Segments s;
    for (int i : kMeasured) {
        const uint8_t* run = sample + (i < 5 ? 0 : (rows - 1) * cols) + (i % 5) * g;
        int lowest = 256;
        int highest = 0;
        for (int64_t k = 0; k < g; ++k) {
            lowest = std::min<int>(lowest, run[k]);
            highest = std::max<int>(highest, run[k]);
        }
        s.minbk[i] = g > 0 ? lowest : 0;
        s.maxbk[i] = highest;  // a run of zeros keeps 0
    }
    return s;
}

// Counts, for one measured segment, the other segments whose value agrees within 4.
int agreement(const int64_t* values, int self)
{
    int n = 0;
    for (int j : kMeasured)
        if (j != self && within(values[j], values[self], 4))
            ++n;
    return n;
}

int bestSegment(const int64_t* values)
{
    int best = kNone;
    int bestCount = 0;
    for (int i : kMeasured) {
        const int n = agreement(values, i);
        if (n > bestCount) {
            best = i;
            bestCount = n;
        }
    }
    return best;
}

// More than five pixels whose colour bytes differ by over 15 in a run of g / 4 pixels
// next to the chosen border segment.
bool borderIsColourful(const SourcePage& page, int64_t g, int t, int64_t margin)
{
    if (!(page.scanMode & 0x1C) || g / 4 < 1 || page.line < 1)
        return false;
    const int step = (page.scanMode & 0x04) ? 3 : 4;
    const int skip = (step == 4 && (page.scanMode & 0x10)) ? 1 : 0;
    const int64_t count = g / 4;
    const int64_t pageBytes = page.stride * page.line;
    const int64_t lastRow = page.stride * (page.line - 1);
    int64_t rowStart = t <= 4 ? ((t + 1) * page.stride) / 5
                              : page.stride * (page.line - 2 * margin - 1 + (t - 4) / 5);
    // The bottom segments' run may start a row past the page: take the last row.
    rowStart = std::clamp<int64_t>(rowStart, 0, lastRow);
    int64_t start = rowStart + g / 2 + skip;
    const int64_t runBytes = (count - 1) * step + 3;
    if (runBytes > pageBytes)
        return false;
    start = std::min(start, pageBytes - runBytes);

    int coloured = 0;
    for (int64_t k = 0; k < count; ++k) {
        const uint8_t* p = page.data + start + k * step;
        if (!within(p[0], p[1], 15) || !within(p[0], p[2], 15) || !within(p[1], p[2], 15))
            ++coloured;
    }
    return coloured > 5;
}

}  // namespace

void DetectBackgroundColor(const SourcePage& page, const uint8_t* sample, int64_t cols,
                           int64_t rows, int64_t margin, uint8_t& background)
{
    EngineState& st = engineState();
    ORVEL_LOG("%d:[%s:%d] DetectBackgroundColor in\n");
    st.bkmin = st.bkmax = 0;
    const int64_t g = rows > 0 ? cols / 5 : 0;
    const int64_t S = st.engineDyThreshold;
    const int64_t Q = st.engineBkMargin;

    const Segments seg = measureSegments(sample, cols, rows, g);
    for (int i : kMeasured) {
        if (seg.maxbk[i] == 0 && seg.minbk[i] == 0) {
            background = 0;
            ORVEL_LOG("%d:[%s:%d] DetectBackgroundColor out - ((maxbk[0] != 0) || (minbk[0] != 0))\n");
            return;
        }
    }
    for (int i : kMeasured) {
        if (seg.maxbk[i] == 255 && seg.minbk[i] == 255) {
            background = 255;
            ORVEL_LOG("%d:[%s:%d] DetectBackgroundColor out - ((maxbk[255] != 0) || (minbk[255] != 0))\n");
            return;
        }
    }

    const int bestMax = bestSegment(seg.maxbk);
    const int bestMin = bestSegment(seg.minbk);
    if (bestMax == kNone || bestMin == kNone || (bestMax < 5) != (bestMin < 5)) {
        background = 0;
        ORVEL_LOG("%d:[%s:%d] DetectBackgroundColor out - array[2]=7\n");
        return;
    }

    const int64_t hi = seg.maxbk[bestMax];
    const int64_t lo = seg.minbk[bestMin];
    int64_t bkmin = 0;
    int64_t bkmax = 0;
    if (hi - lo > 2 * S) {
        if (background >= 128) {
            bkmin = std::max<int64_t>(hi - S, 127);
            bkmax = std::max<int64_t>(0, bkmin + S + Q);
        } else {
            bkmax = std::min<int64_t>(lo + S, 127);
            bkmin = std::max<int64_t>(0, bkmax - S - Q);
        }
    } else {
        for (int i : kMeasured) {
            if (within(seg.maxbk[i], hi, 4) && within(seg.minbk[i], lo, 4)) {
                bkmax = std::max(hi, seg.maxbk[i]);
                bkmin = std::min(lo, seg.minbk[i]);
            }
        }
    }

    if (borderIsColourful(page, g, std::max(bestMax, bestMin), margin)) {
        st.bkmin = static_cast<int32_t>(bkmin);
        st.bkmax = static_cast<int32_t>(bkmax);
        background = 0;
        ORVEL_LOG("%d:[%s:%d] DetectBackgroundColor out - (count > 5)\n");
        return;
    }

    int64_t B = background;
    if (bkmax != 0 && bkmax - bkmin <= 29) {
        if (B == 0 || B == 255 || (bkmax <= B + 29 && bkmin >= B - 29)) {
            B = (bkmin + bkmax) >> 1;
        } else {
            bkmin = B - 5;
            bkmax = B + 5;
        }
        if (B <= 16) {
            B = 16;
            bkmax = 26;
        }
    } else if (B < 128) {
        B = 0;
    } else if (B != 255) {
        if (bkmax <= B + 4 || bkmax == 0)
            bkmax = B > 250 ? 255 : B + 5;
        if (bkmin >= B - 4 || bkmin == 0)
            bkmin = B < 5 ? 0 : B - 5;
    }
    st.bkmin = static_cast<int32_t>(bkmin);
    st.bkmax = static_cast<int32_t>(bkmax);
    background = static_cast<uint8_t>(B);
    ORVEL_LOG("%d:[%s:%d] DetectBackgroundColor out, Background=%d, bkmax=%d, bkmin=%d\n",
              static_cast<int>(B), st.bkmax, st.bkmin);
}

}  // namespace orvel
