// Band pass. Samples are addressed linearly (a column past the row's end is the
// next row's start, as everywhere in the engine) but never outside the page.
#include "imagelib/threshold/band_pass.h"

#include <algorithm>

namespace orvel {
namespace {

constexpr int64_t kSampleReach = 2;

// lo: brightest sampled pixel already black; hi: darkest one still white.
uint8_t groupThreshold(int lo, int hi)
{
    if (hi == 255)
        return static_cast<uint8_t>(lo + 15);
    if (lo + 14 < hi - 20)
        return static_cast<uint8_t>(hi - 20);
    return static_cast<uint8_t>(lo + 15);
}

}  // namespace

void BandPass(const WorkImages& img, int64_t sampleRow, int64_t firstRow, int64_t count,
              int groupWidth)
{
    const int64_t pixel = img.pixel;
    const int64_t pageSize = pixel * img.line;
    const int64_t rowFrom = std::max<int64_t>(firstRow, 0);
    const int64_t rowTo = std::min<int64_t>(firstRow + count, img.line);
    const int64_t groups = img.cols;
    uint8_t threshold = 0;

    auto paintColumns = [&](int64_t c0, int64_t c1) {
        for (int64_t r = rowFrom; r < rowTo; ++r) {
            const uint8_t* g = img.gamma + r * pixel;
            uint8_t* out = img.result + r * pixel;
            for (int64_t c = c0; c < c1; ++c)
                if (g[c] < threshold)
                    out[c] = 0;
        }
    };

    for (int64_t group = 0; group < groups; ++group) {
        const int64_t c0 = group * groupWidth;
        // Five samples centred on the group's first column, whatever the group's
        // width (the first group: its first three columns).
        const int64_t from = group == 0 ? 0 : c0 - kSampleReach;
        const int64_t to = c0 + kSampleReach;
        int lo = 0;
        int hi = 255;
        for (int64_t c = from; c <= to; ++c) {
            const int64_t at = sampleRow * pixel + c;
            if (at < 0 || at >= pageSize)
                continue;
            const int v = img.gamma[at];
            if (img.result[at] == 0)
                lo = std::max(lo, v);
            else
                hi = std::min(hi, v);
        }
        threshold = groupThreshold(lo, hi);
        paintColumns(c0, c0 + groupWidth);
    }
    // Columns beyond the last whole group take the last group's threshold.
    if (groups * groupWidth < pixel && groups > 0)
        paintColumns(groups * groupWidth, pixel);
}

}  // namespace orvel
