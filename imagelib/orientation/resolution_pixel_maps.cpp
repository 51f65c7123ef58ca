// Pixel maps of the resolution analysis. Output bytes that a map does not name stay as
// they were.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/orientation/resolution_analysis.h"
#include "imagelib/orientation/resolution_planes.h"

namespace {

// Calls keep(x, y) for the interior pixels (rows 1..h-2, columns 1..w-2) of a 3 x 3
// neighbourhood test, copying those it accepts to out and counting them.
template <class Test>
ZRResult MapInterior(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t* histogram,
                     ZROwnerTag tag, Test keep)
{
    if (!page || !histogram || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    uint8_t* out = nullptr;
    // The fill of 255 reaches a newly allocated plane; in a block the caller brings, rejected
    // pixels and the border keep their old bytes.
    ZRResult r = ArOutputPlane(slot, int64_t(w) * h, 255, tag, &out);
    if (r != ZR_SUCCESS) return r;
    // The outermost rows and columns are left out because the test reads all eight neighbours.
    for (int32_t y = 1; y < h - 1; ++y) {
        for (int32_t x = 1; x < w - 1; ++x) {
            const uint8_t* p = page + int64_t(y) * w + x;
            if (!keep(p, w)) continue;
            out[int64_t(y) * w + x] = *p;
            // Counts are added, so the caller clears the histogram beforehand if it wants this map
            // alone.
            ++histogram[*p];
        }
    }
    return ZR_SUCCESS;
}

bool AnyNeighbour(const uint8_t* p, int32_t w, bool (*test)(int32_t centre, int32_t other))
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && test(*p, p[int64_t(dy) * w + dx])) return true;
    return false;
}

}  // namespace

ZRResult ArReplaceValue(uint8_t* bytes, int32_t length, int32_t mode, uint8_t from, uint8_t to)
{
    // Mode 1 is the one accepted; a length of 0 succeeds and changes nothing.
    if (mode != 1 || !bytes || length < 0) return ZR_ERR_PARAM;
    for (int32_t i = 0; i < length; ++i)
        if (bytes[i] == from) bytes[i] = to;
    return ZR_SUCCESS;
}

void ArAddInverse(uint8_t* page, uint8_t* reference, int32_t w, int32_t h)
{
    if (!page || !reference || !ArPlaneSizeUsable(w, h)) return;
    for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i) {
        // Page 100 with reference 200 gives inverse 55 and page 155; page 220 stops at 255. The
        // reference is left inverted, so a second call would work on the inverse.
        const int32_t inverse = 255 - reference[i];
        page[i] = uint8_t(std::min(255, page[i] + inverse));
        reference[i] = uint8_t(inverse);
    }
}

ZRResult ArDifferenceHistogram(uint8_t* page, int32_t w, int32_t h, const uint8_t* reference,
                               int32_t threshold, int32_t* histogram)
{
    if (!page || !reference || !histogram || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i) {
        // The difference must exceed the threshold: at 20, page 100 against 121 is counted under
        // 100, while against 120 it becomes 255 in the page itself.
        if (std::abs(page[i] - reference[i]) > threshold)
            ++histogram[page[i]];
        else
            page[i] = 255;
    }
    return ZR_SUCCESS;
}

// Keeps a pixel that differs by 24 or more from at least one neighbour.
ZRResult ArEdgePixels(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t* histogram,
                      ZROwnerTag tag)
{
    return MapInterior(page, w, h, slot, histogram, tag, [](const uint8_t* p, int32_t stride) {
        return AnyNeighbour(p, stride, [](int32_t c, int32_t o) { return std::abs(c - o) > 23; });
    });
}

// Keeps a pixel whose eight neighbours all equal it. One whose largest difference lies between 1
// and 23 is in neither this map nor that of ArEdgePixels.
ZRResult ArFlatPixels(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t* histogram,
                      ZROwnerTag tag)
{
    return MapInterior(page, w, h, slot, histogram, tag, [](const uint8_t* p, int32_t stride) {
        return !AnyNeighbour(p, stride, [](int32_t c, int32_t o) { return c != o; });
    });
}

ZRResult ArDropLowBits(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t bits, ZROwnerTag tag)
{
    if (!page || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    uint8_t* out = nullptr;
    ZRResult r = ArOutputPlane(slot, int64_t(w) * h, 255, tag, &out);
    if (r != ZR_SUCCESS) return r;
    // Three bits give mask 0xF8, which turns 77 into 72. Shifts outside 1 to 7 are handled apart:
    // 0 or less keeps the levels as they are, 8 or more gives zeros.
    const uint8_t mask = bits <= 0 ? 0xFF : bits >= 8 ? 0 : uint8_t(0xFF << bits);
    for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i) out[i] = page[i] & mask;
    return ZR_SUCCESS;
}

ZRResult ArCopyMasked(const uint8_t* page, const uint8_t* mask, uint8_t** slot, int32_t w, int32_t h,
                      ZROwnerTag tag)
{
    if (!page || !mask || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    uint8_t* out = nullptr;
    ZRResult r = ArOutputPlane(slot, int64_t(w) * h, 255, tag, &out);
    if (r != ZR_SUCCESS) return r;
    // Mask values other than 255 do not select: those positions stay white in a new plane.
    for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i)
        if (mask[i] == 255) out[i] = page[i];
    return ZR_SUCCESS;
}

ZRResult ArUnionMask(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t** slot, int32_t w,
                     int32_t h, ZROwnerTag tag)
{
    if (!a || !b || !c || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    uint8_t* out = nullptr;
    ZRResult r = ArOutputPlane(slot, int64_t(w) * h, 0, tag, &out);
    if (r != ZR_SUCCESS) return r;
    // A nonzero byte in one of the three is enough. The 255 written is the value ArCopyMasked
    // tests for; in a reused block earlier marks stay.
    for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i)
        if (a[i] || b[i] || c[i]) out[i] = 255;
    return ZR_SUCCESS;
}
