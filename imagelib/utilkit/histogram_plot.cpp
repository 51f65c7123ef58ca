// Debug plot of a 256-bin histogram with its peaks and valleys marked.
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/utilkit/kit_histograms.h"

namespace {

// Scales the bars so that the tallest peak fills the square picture, then marks each peak with a
// red cross and the valleys to its left and right with a green and a cyan one. All drawing goes
// through one clipping dot routine, so a cross may hang over the border.
constexpr int kSide = 256;

void Dot(uint8_t* picture, int column, int height, const uint8_t* colour)
{
    if (column < 0 || column >= kSide || height < 0 || height >= kSide) return;
    // Height 0 is the bottom row, hence the flip.
    uint8_t* p = picture + (int64_t(kSide - 1 - height) * kSide + column) * 3;
    p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
}

void Cross(uint8_t* picture, int column, int level, const uint8_t* colour)
{
    // Both arms centre on level - 1, the topmost dot of a bar that is level dots high.
    for (int h = level - 4; h <= level + 2; ++h) Dot(picture, column, h, colour);
    for (int c = column - 3; c <= column + 3; ++c) Dot(picture, c, level - 1, colour);
}

}  // namespace

int ikPlotHistogram(const int32_t* hist, const char* fileName)
{
    int32_t peaks[128], count = 0, highest = 0;
    ikHistogramPeaks(hist, peaks, &count, &highest);
    const int64_t scale = hist[highest];
    if (scale <= 0) return 0;  // nothing to scale an empty histogram by
    uint8_t* picture = static_cast<uint8_t*>(AllocateMemory(nullptr, kSide * kSide * 3, kAllocZeroFill));
    if (!picture) return -4001;
    const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0}, green[3] = {0, 255, 0},
                  cyan[3] = {0, 255, 255};
    // With a top count of 1000, a count of 500 gives level 128; the product is 64-bit because
    // count * 256 can exceed an int.
    auto level = [&](int bin) { return int(int64_t(hist[bin]) * kSide / scale); };
    for (int i = 0; i < kSide; ++i)
        for (int h = 0; h < level(i) && h < kSide; ++h) Dot(picture, i, h, white);
    for (int k = 0; k < count; ++k) {
        const int p = peaks[k];
        Cross(picture, p, level(p), red);
        const int left = ikValleyLeft(hist, p), right = ikValleyRight(hist, p);
        Cross(picture, left, level(left), green);
        Cross(picture, right, level(right), cyan);
    }
    MDBG_IMG(0, picture, kSide, kSide, kSide * 3, 4, 200, 200, fileName);
    FreeMemory(picture);
    return 0;
}
