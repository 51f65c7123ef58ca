// Range masks: OR a flag into the mask of every pixel within inclusive bounds.
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

template <int Bpp, typename Inside>
int MarkRange(uint8_t* src, int width, int height, uint8_t flag, uint8_t** mask, Inside inside)
{
    const uint64_t n = ikPixels(width, height);
    uint8_t* dst = ikResolveOutput(src, mask, n, true);
    if (!dst) return kKitLowMemory;
    // In place the flag lands on byte i, which pixel i * Bpp >= i has been read from.
    for (uint64_t i = 0; i < n; ++i)
        if (inside(src + i * Bpp)) dst[i] |= flag;
    return 0;
}

}  // namespace

int ikRGBRangeMask(uint8_t* rgb, int width, int height, uint8_t low0, uint8_t high0,
                   uint8_t low1, uint8_t high1, uint8_t low2, uint8_t high2, uint8_t flag,
                   uint8_t** mask)
{
    return MarkRange<3>(rgb, width, height, flag, mask, [=](const uint8_t* p) {
        return p[0] >= low0 && p[0] <= high0 && p[1] >= low1 && p[1] <= high1 && p[2] >= low2 &&
               p[2] <= high2;
    });
}

int ikRGBGrayRangeMask(uint8_t* rgb, int width, int height, uint8_t low, uint8_t high,
                       uint8_t flag, uint8_t** mask)
{
    return MarkRange<3>(rgb, width, height, flag, mask, [=](const uint8_t* p) {
        const uint8_t v = ikLuminance(p[0], p[1], p[2]);
        return v >= low && v <= high;
    });
}

int ikGrayRangeMask(uint8_t* gray, int width, int height, uint8_t low, uint8_t high,
                    uint8_t flag, uint8_t** mask)
{
    return MarkRange<1>(gray, width, height, flag, mask,
                        [=](const uint8_t* p) { return *p >= low && *p <= high; });
}
