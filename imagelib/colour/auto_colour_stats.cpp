// Per-pixel hue, saturation and value of the automatic colour detection, and the
// dominant colour from their histograms.
#include <algorithm>

#include "imagelib/colour/auto_colour.h"

namespace {

// Bin of lo..hi with the largest three-bin sum, strictly larger than `start`'s (the
// first wins ties).
int PeakOfSums(const uint32_t* hist, int lo, int hi, int start, int64_t startSum)
{
    int peak = start;
    int64_t best = startSum;
    for (int i = lo; i <= hi; ++i) {
        const int64_t sum = int64_t(hist[i - 1]) + hist[i] + hist[i + 1];
        if (sum > best) best = sum, peak = i;
    }
    return peak;
}

int64_t SumAround(const uint32_t* hist, int i, int hi)
{
    return (i >= 1 && i <= hi) ? int64_t(hist[i - 1]) + hist[i] + hist[i + 1] : 0;
}

}  // namespace

void AutoColorRGBToHSV(uint8_t r, uint8_t g, uint8_t b, uint16_t* hue, uint16_t* saturation, uint16_t* value)
{
    const Hsv p = RgbToHsv(r, g, b);
    *hue = uint16_t(p.h), *saturation = uint16_t(p.s), *value = uint16_t(p.v);
}

uint64_t AutoColorStride(const NIDATA& ni)
{
    return std::max<uint64_t>(ni.InImage.BytesPerLine, 3ull * ni.InImage.Pixel);
}

DominantColour AutoColorStats(const uint8_t* src, const NIDATA& ni)
{
    const uint64_t width = ni.InImage.Pixel, lines = ni.InImage.Line, stride = AutoColorStride(ni);
    uint32_t hue[361] = {}, sat[101] = {}, val[101] = {};
    HsvReader read;
    for (uint64_t y = 0; y < lines; ++y) {
        const uint8_t* row = src + y * stride;
        for (uint64_t x = 0; x < width; ++x) {
            const PixelHsv p = read(row + 3 * x);
            ++hue[p.h], ++sat[p.s], ++val[p.v];
        }
    }
    DominantColour d{PeakOfSums(hue, 1, 358, 1, SumAround(hue, 1, 358)),
                     PeakOfSums(sat, 1, 98, 1, SumAround(sat, 1, 98)), 1};
    if (d.saturation <= 5) return d;
    int run = 0;
    for (uint64_t y = 0; y < lines && run <= 3; ++y) {
        const uint8_t* row = src + y * stride;
        for (uint64_t x = 0; x < width && run <= 3; ++x) {
            const PixelHsv p = read(row + 3 * x);
            if (p.h != d.hue || p.s != d.saturation)
                run = 0;
            else if (p.v > 20)
                ++run, d.value = p.v;
        }
    }
    if (run > 3) {
        // The bound follows the peak as it moves; the histogram ends at 100.
        for (int l = std::max(0, d.value - 10); l < d.value + 10 && l <= 100; ++l)
            if (val[l] > val[d.value]) d.value = l;
    } else {
        d.value = PeakOfSums(val, 1, 98, d.value, SumAround(val, d.value, 98));
    }
    return d;
}
