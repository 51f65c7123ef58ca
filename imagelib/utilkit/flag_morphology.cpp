// Erosion and dilation of one flag of a byte mask.
#include <cstring>

#include "imagelib/interface/services/allocator.h"
#include "imagelib/utilkit/kit_masks.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Every pixel whose flag equals trigger in the image read spreads its window's verdict:
// erosion clears the flag around clear pixels, dilation sets it around set pixels.
int SpreadFlag(uint8_t* mask, int width, int height, int rx, int ry, uint8_t flag,
               uint8_t** out, bool dilate)
{
    const uint64_t n = ikPixels(width, height);
    uint8_t* read;
    uint8_t* result;
    uint8_t* copy = nullptr;
    if (!out) {
        copy = static_cast<uint8_t*>(AllocateMemory(nullptr, n ? n : 1, 0));
        if (!copy) return kKitLowMemory;
        if (n) std::memcpy(copy, mask, n);
        read = copy;
        result = mask;
    } else {
        result = ikResolveOutput(mask, out, n, false);
        if (!result) return kKitLowMemory;
        if (n) std::memcpy(result, mask, n);
        read = mask;
    }
    for (int64_t y = 0; y < int64_t(n ? height : 0); ++y) {
        const int64_t y0 = y - ry < 0 ? 0 : y - ry, y1 = y + ry >= height ? height - 1 : y + ry;
        for (int64_t x = 0; x < width; ++x) {
            const bool set = read[y * width + x] & flag;
            if (set != dilate) continue;
            const int64_t x0 = x - rx < 0 ? 0 : x - rx, x1 = x + rx >= width ? width - 1 : x + rx;
            for (int64_t wy = y0; wy <= y1; ++wy) {
                uint8_t* row = result + wy * width;
                for (int64_t wx = x0; wx <= x1; ++wx) row[wx] = dilate ? row[wx] | flag : row[wx] & ~flag;
            }
        }
    }
    FreeMemory(copy);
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
