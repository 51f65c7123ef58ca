// Filling of masked pixels from the nearest unmasked pixels of their row and column.
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_masks.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Distances along a line of n pixels (step apart in the plane) to the nearest anchor
// behind the walking direction; 0 where none was met yet.
void ScanLine(const uint8_t* hole, uint32_t* dist, int64_t start, int64_t step, int64_t n)
{
    uint32_t counter = 0;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = start + k * step;
        if (!hole[i]) counter = 1;
        else if (counter) dist[i] = counter++;
    }
}

}  // namespace

int ikFillHoles(uint8_t* image, const uint8_t* holeMask, int width, int height, int mode)
{
    if (!(mode & (kKitGray | kKitRGB | kKitRGBX | kKitXRGB))) return kKitBadMode;
    const uint64_t n = ikPixels(width, height);
    uint32_t* planes = static_cast<uint32_t*>(AllocateMemory(nullptr, (n ? n : 1) * 16, kAllocZeroFill));
    if (!planes) return kKitLowMemory;
    uint32_t* up = planes;
    uint32_t* down = planes + n;
    uint32_t* left = planes + 2 * n;
    uint32_t* right = planes + 3 * n;
    for (int64_t y = 0; y < int64_t(n ? height : 0); ++y) {
        ScanLine(holeMask, left, y * width, 1, width);
        ScanLine(holeMask, right, y * width + width - 1, -1, width);
    }
    for (int64_t x = 0; x < int64_t(n ? width : 0); ++x) {
        ScanLine(holeMask, up, x, width, height);
        ScanLine(holeMask, down, (int64_t(height) - 1) * width + x, -int64_t(width), height);
    }
    ikChannelLayout layout;
    if (ikColourLayout(mode, &layout)) {
        for (uint64_t i = 0; i < n; ++i) {
            if (!holeMask[i]) continue;
            const int64_t offsets[4] = {-int64_t(up[i]) * width, int64_t(down[i]) * width,
                                        -int64_t(left[i]), int64_t(right[i])};
            const uint64_t d[4] = {up[i], down[i], left[i], right[i]};
            const uint64_t sum = d[0] + d[1] + d[2] + d[3];
            uint8_t* pixel = image + i * layout.bpp + layout.first;
            for (int c = 0; c < layout.channels; ++c) {
                uint64_t total = 0, weights = 0, single = 0, found = 0;
                for (int k = 0; k < 4; ++k) {
                    if (!d[k]) continue;
                    const uint8_t value = pixel[offsets[k] * layout.bpp + c];
                    total += (sum - d[k]) * value;
                    weights += sum - d[k];
                    single = value;
                    ++found;
                }
                // One anchor leaves a weight sum of 0: it gives its own value.
                if (found == 1) pixel[c] = uint8_t(single);
                else if (weights) pixel[c] = uint8_t(total / weights);
            }
        }
    }
    FreeMemory(planes);
    return 0;
}
