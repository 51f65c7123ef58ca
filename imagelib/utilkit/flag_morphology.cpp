// Erosion and dilation of one flag of a byte mask.
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_masks.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// The window is separable: a row pass combines the flag along each row, a column pass
// combines 2 ry + 1 of those rows. They wait in a ring so that a row is read before it
// is overwritten and the mask can change in place without a whole copy.
struct Spread {
    int width, rx;
    uint8_t flag;
    bool dilate;

    void Combine(uint8_t* into, const uint8_t* from, int count) const
    {
        const uint8_t f = flag;
        if (dilate)
            for (int x = 0; x < count; ++x) into[x] |= from[x] & f;
        else
            for (int x = 0; x < count; ++x) into[x] &= from[x] | uint8_t(~f);
    }

    void Row(const uint8_t* src, uint8_t* dst) const
    {
        for (int x = 0; x < width; ++x) dst[x] = src[x] & flag;
        for (int k = 1; k <= rx && k < width; ++k) {
            Combine(dst, src + k, width - k);
            Combine(dst + k, src, width - k);
        }
    }
};

int SpreadFlag(uint8_t* mask, int width, int height, int rx, int ry, uint8_t flag,
               uint8_t** out, bool dilate)
{
    const uint64_t n = ikPixels(width, height);
    // A negative radius leaves an empty window, which changes nothing.
    const bool work = n && rx >= 0 && ry >= 0;
    if (work) {
        rx = rx < width ? rx : width - 1;
        ry = ry < height ? ry : height - 1;
    }
    const int rows = work ? 2 * ry + 1 : 0;
    uint8_t* ring = nullptr;
    if (work) {
        ring = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(rows + 1) * uint64_t(width), 0));
        if (!ring) return kKitLowMemory;
    }
    uint8_t* result = ikResolveOutput(mask, out, n, false);
    if (!result) {
        FreeMemory(ring);
        return kKitLowMemory;
    }
    if (result != mask && n) std::memcpy(result, mask, n);
    if (!work) return 0;
    const Spread s{width, rx, flag, dilate};
    uint8_t* column = ring + int64_t(rows) * width;
    auto slot = [&](int64_t y) { return ring + (y % rows) * width; };
    for (int64_t y = 0; y < ry && y < height; ++y) s.Row(result + y * width, slot(y));
    for (int64_t y = 0; y < height; ++y) {
        if (y + ry < height) s.Row(result + (y + ry) * width, slot(y + ry));
        const int64_t y0 = y - ry < 0 ? 0 : y - ry, y1 = y + ry >= height ? height - 1 : y + ry;
        std::memcpy(column, slot(y0), size_t(width));
        const Spread whole{width, 0, flag, dilate};
        for (int64_t wy = y0 + 1; wy <= y1; ++wy) whole.Combine(column, slot(wy), width);
        uint8_t* row = result + y * width;
        for (int x = 0; x < width; ++x) row[x] = uint8_t((row[x] & ~flag) | column[x]);
    }
    FreeMemory(ring);
    return 0;
}

}  // namespace

int ikErodeFlag(uint8_t* mask, int width, int height, int rx, int ry, uint8_t flag, uint8_t** out)
{
    return SpreadFlag(mask, width, height, rx, ry, flag, out, false);
}

int ikDilateFlag(uint8_t* mask, int width, int height, int rx, int ry, uint8_t flag, uint8_t** out)
{
    return SpreadFlag(mask, width, height, rx, ry, flag, out, true);
}
