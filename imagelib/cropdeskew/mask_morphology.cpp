// Colour masks, 3 × 3 erosion and dilation, and removal of runs touching the frame.
#include "imagelib/cropdeskew/mask_morphology.h"

#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// Builds flag masks from colour images and reshapes them by neighbourhood passes or by scans from
// the frame. The public erosion and dilation share one template, Morph, which copies the mask and
// then runs MorphPass once per round, the first from src and later ones in place on dst. MorphPass
// buffers three source rows, which is what makes in-place work possible. The mask operations share
// the checks in BadMasks, so a step smaller than the width is refused before a row is touched.
bool BadMasks(const void* src, const void* dst, int32_t width, int32_t height, int32_t srcStep, int32_t dstStep)
{
    return !src || !dst || width <= 0 || height <= 0 || srcStep < width || dstStep < width;
}

int WrongParameters()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
    return kCdcWrongParameters;
}

// Copies width bytes per row, so padding behind each row of dst keeps its content. Identical
// pointers need no copy.
void CopyRows(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep, int32_t dstStep)
{
    if (src == dst) return;
    for (int32_t y = 0; y < height; ++y)
        std::memmove(dst + int64_t(y) * dstStep, src + int64_t(y) * srcStep, size_t(width));
}

// Indices wrap modulo 3, so c = 2 compares byte 2 with bytes 0 and 1. For 200, 100, 120 with c = 0
// the sum is 100 + 80 = 180, which passes a threshold of 150. Without the two >= tests, a large
// lead over one byte could hide a deficit against the other.
bool Dominates(const uint8_t* p, int32_t c, int32_t threshold)
{
    const int32_t a = p[c], b = p[(c + 1) % 3], d = p[(c + 2) % 3];
    return a >= b && a >= d && (a - b) + (a - d) >= threshold;
}

// The three differences add up to twice the spread between largest and smallest byte: 10, 30, 25
// gives 20 + 5 + 15 = 40. The allowed range includes low but excludes high, so a byte of 255 marks
// the pixel whatever high is.
bool Colourful(const uint8_t* p, int32_t threshold, uint8_t low, uint8_t high)
{
    const int32_t a = p[0], b = p[1], c = p[2];
    if (std::abs(a - b) + std::abs(b - c) + std::abs(c - a) >= threshold) return true;
    return a < low || b < low || c < low || a >= high || b >= high || c >= high;
}

// One 3 × 3 pass. The ring keeps the unchanged source rows, each with its end pixels
// repeated outward, so in-place use sees the source and the frame needs no tests.
template <bool kErode>
int MorphPass(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep, int32_t dstStep,
              uint8_t bits)
{
    if (BadMasks(src, dst, width, height, srcStep, dstStep)) return WrongParameters();
    // Two extra bytes per row hold the repeated end pixels, so x - 1 and x + 1 stay inside the
    // ring at both ends.
    const int64_t ringStep = int64_t(width) + 2;
    const uint64_t size = uint64_t(ringStep) * 3;
    auto* ring = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
    if (!ring) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Memory allocation failed.\n");
        return kCdcNoMemory;
    }
    // Adding 3 keeps the slot index non-negative for y = -1, which lands in slot 2. Rows outside
    // the image are clamped to the nearest real row.
    auto load = [&](int32_t y) {
        const int32_t r = y < 0 ? 0 : (y >= height ? height - 1 : y);
        uint8_t* slot = ring + ((y + 3) % 3) * ringStep;
        const uint8_t* row = src + int64_t(r) * srcStep;
        std::memcpy(slot + 1, row, size_t(width));
        slot[0] = row[0];
        slot[width + 1] = row[width - 1];
    };
    load(-1);
    load(0);
    for (int32_t y = 0; y < height; ++y) {
        // Row y + 1 replaces row y - 2 in the ring. It must be loaded before row y is written: in
        // place, the last load reads row height - 1 again, which is the very row about to be
        // changed.
        load(y + 1);
        const uint8_t* up = ring + ((y + 2) % 3) * ringStep + 1;
        const uint8_t* mid = ring + (y % 3) * ringStep + 1;
        const uint8_t* down = ring + ((y + 1) % 3) * ringStep + 1;
        uint8_t* out = dst + int64_t(y) * dstStep;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t v = mid[x];
            const bool marked = (v & bits) != 0;
            if (kErode && marked) {
                // maskBits is tested as a group: with bits 0x03 a neighbour holding only 0x02
                // still counts as marked. If one neighbour has neither bit, a centre of 0x81
                // becomes 0x80, keeping its unrelated flag.
                const bool all = (up[x - 1] & bits) && (up[x] & bits) && (up[x + 1] & bits) && (mid[x - 1] & bits) &&
                                 (mid[x + 1] & bits) && (down[x - 1] & bits) && (down[x] & bits) &&
                                 (down[x + 1] & bits);
                if (!all) v &= uint8_t(~bits);
            } else if (!kErode && !marked) {
                const uint8_t any = (up[x - 1] | up[x] | up[x + 1] | mid[x - 1] | mid[x + 1] | down[x - 1] |
                                     down[x] | down[x + 1]) & bits;
                // Sets all of maskBits, even when the neighbours carry just some of them.
                if (any) v |= bits;
            }
            out[x] = v;
        }
    }
    cdcFree(ring, "pRing");
    return kCdcOk;
}

template <bool kErode>
int Morph(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep, int32_t dstStep,
          uint8_t bits, int32_t passes)
{
    if (BadMasks(src, dst, width, height, srcStep, dstStep)) return WrongParameters();
    // With passes 0 the loop is skipped and this copy is the whole result.
    CopyRows(src, dst, width, height, srcStep, dstStep);
    int rc = kCdcOk;
    for (int32_t pass = 0; pass < passes; ++pass) {
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
        // Later passes read dst with dstStep, since src still holds the mask from before the first
        // pass.
        rc = pass == 0 ? MorphPass<kErode>(src, dst, width, height, srcStep, dstStep, bits)
                       : MorphPass<kErode>(dst, dst, width, height, dstStep, dstStep, bits);
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", rc);
    }
    return rc;
}

}  // namespace

int cdcGetRGBChEdges(const uint8_t* image, uint8_t* mask, int32_t bytesPerPixel, int32_t width, int32_t height,
                     int32_t imageStep, int32_t maskStep, int32_t channel, uint8_t maskBits, int32_t threshold,
                     uint8_t low, uint8_t high)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    if (!image || !mask || width <= 0 || height <= 0 || imageStep <= 0 || maskStep < width || high < low ||
        channel < 0 || channel > 3)
        return WrongParameters();
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warnign!! Only support RGB/RGBA images.\n");
        return kCdcOk;
    }
    // Computed in 64 bits, as width times the pixel size could overflow 32 bits and slip past the
    // check.
    if (int64_t(imageStep) < int64_t(width) * bytesPerPixel) return WrongParameters();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = image + int64_t(y) * imageStep;
        uint8_t* out = mask + int64_t(y) * maskStep;
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            const bool hit = channel == 0 ? Colourful(p, threshold, low, high) : Dominates(p, channel - 1, threshold);
            // Bits are only added, so calls for several channels can collect in one mask; the
            // caller has to clear it beforehand.
            if (hit) out[x] |= maskBits;
        }
    }
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int cdcErodeMask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep, int32_t dstStep,
                 uint8_t maskBits, int32_t passes)
{
    return Morph<true>(src, dst, width, height, srcStep, dstStep, maskBits, passes);
}

int cdcDilateMask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep,
                  int32_t dstStep, uint8_t maskBits, int32_t passes)
{
    return Morph<false>(src, dst, width, height, srcStep, dstStep, maskBits, passes);
}

int cdcRemoveImageBorder(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep,
                         int32_t dstStep, uint8_t maskBits, uint8_t value)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    if (BadMasks(src, dst, width, height, srcStep, dstStep)) return WrongParameters();
    CopyRows(src, dst, width, height, srcStep, dstStep);
    // Tests read src while writes go to dst. When both are the same mask, the row scan therefore
    // tests the bytes that the column scan left.
    auto marked = [&](int32_t y, int32_t x) { return (src[int64_t(y) * srcStep + x] & maskBits) != 0; };
    auto set = [&](int32_t y, int32_t x) { dst[int64_t(y) * dstStep + x] = value; };
    for (int32_t x = 0; x < width; ++x) {
        // A run ends at its first unmarked pixel: in a column marked 1, 1, 0, 1, 0 the top two are
        // set, while the fourth stays because it is not connected to either end.
        for (int32_t y = 0; y < height && marked(y, x); ++y) set(y, x);
        for (int32_t y = height - 1; y >= 0 && marked(y, x); --y) set(y, x);
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width && marked(y, x); ++x) set(y, x);
        for (int32_t x = width - 1; x >= 0 && marked(y, x); --x) set(y, x);
    }
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}
