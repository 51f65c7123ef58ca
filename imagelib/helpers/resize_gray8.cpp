// ResizeGray8: a plain 8-bit resample with 10-bit weights. One step, width / newWidth in
// 1/1024, serves both axes; positions are held to the source, so a height that scales
// differently from the width repeats the last line instead of reading past it.
#include <algorithm>
#include <cstring>

#include "imagelib/helpers/binary_mask.h"
#include "imagelib/helpers/helper_alloc.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/result_codes.h"

namespace {

// Resamples an 8-bit grey image by fixed-point bilinear blending; at an unchanged size it copies
// the image or passes it to the 1-bit conversion instead, depending on mode. ResizeGray8 builds
// one table of positions and one of fractions, and Resample reads them for columns and lines alike
// through TapAt. The last two output lines and columns are taken from the source's edge.
constexpr int32_t kOne = 1024;

// A sample between source index p and q (the next one, or p itself at the end).
struct Tap {
    int64_t p, q;
    int32_t f;
};

Tap TapAt(const int32_t* position, const int32_t* fraction, int64_t k, int64_t size)
{
    // Also covers a source of size 1, where both taps are index 0.
    if (position[k] >= size - 1) return {size - 1, size - 1, 0};
    return {position[k], position[k] + 1, fraction[k]};
}

void Resample(const uint8_t* src, int64_t width, int64_t height, uint8_t* out, int64_t newWidth, int64_t newHeight,
              const int32_t* position, const int32_t* fraction)
{
    auto at = [&](int64_t y, int64_t x) -> uint32_t { return src[y * width + x]; };
    for (int64_t y = 0; y < newHeight; ++y) {
        const Tap ty = TapAt(position, fraction, y, height);
        // An output of one or two lines consists of last lines alone, taken from the source's
        // bottom line.
        const bool lastLines = y >= newHeight - 2;
        for (int64_t x = 0; x < newWidth; ++x) {
            const Tap tx = TapAt(position, fraction, x, width);
            const bool lastColumns = x >= newWidth - 2;
            // The weights of each axis sum to 1024, so the two-axis sum peaks at 255 * 1024 * 1024
            // = 267386880, which fits 32 bits.
            uint32_t v;
            if (lastLines && lastColumns)
                v = at(height - 1, width - 1);
            else if (lastLines)
                v = (at(height - 1, tx.p) * (kOne - tx.f) + at(height - 1, tx.q) * tx.f) >> 10;
            else if (lastColumns)
                v = (at(ty.p, width - 1) * (kOne - ty.f) + at(ty.q, width - 1) * ty.f) >> 10;
            else
                v = ((at(ty.p, tx.p) * (kOne - tx.f) + at(ty.p, tx.q) * tx.f) * (kOne - ty.f) +
                     (at(ty.q, tx.p) * (kOne - tx.f) + at(ty.q, tx.q) * tx.f) * ty.f) >> 20;
            out[y * newWidth + x] = uint8_t(v);
        }
    }
}

}  // namespace

int32_t ResizeGray8(const uint8_t* src, int32_t width, int32_t height, uint8_t* out, int32_t newWidth,
                    int32_t newHeight, int32_t mode)
{
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) return 0;
    if (width == newWidth && height == newHeight) {
        if (mode == 1) {
            std::memcpy(out, src, size_t(int64_t(width) * height));
            return 0;
        }
        return int32_t(Gray2BW(out, src, height, width, (width + 7) / 8, 128, 0));
    }
    if (mode != 1) return 0;

    // Columns and lines index the same tables, so these must cover the longer output side.
    const int64_t n = std::max(newWidth, newHeight);
    int32_t* position = AllocateZeroed<int32_t>(uint64_t(n));
    int32_t* fraction = AllocateZeroed<int32_t>(uint64_t(n));
    if (!position || !fraction) {
        FreeMemory(position);
        FreeMemory(fraction);
        return int32_t(SS_LOWMEMORY);
    }
    // Going from 300 to 200 pixels gives a step of 1536: output 1 lands on position 1 with
    // fraction 512, output 2 on position 3 with fraction 0.
    const int64_t step = (int64_t(width) << 10) / newWidth;
    int64_t acc = 0;
    for (int64_t k = 0; k < n; ++k, acc += step) {
        // The clamp comes before the narrowing; a clamped position still lies at or past the last
        // index, so TapAt holds it there.
        position[k] = int32_t(std::min<int64_t>(acc >> 10, INT32_MAX));
        fraction[k] = int32_t(acc & (kOne - 1));
    }
    Resample(src, width, height, out, newWidth, newHeight, position, fraction);
    FreeMemory(position);
    FreeMemory(fraction);
    return 0;
}
