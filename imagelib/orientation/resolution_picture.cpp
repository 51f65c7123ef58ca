// The picture-content decision of the resolution analysis: the page's two main gray
// levels are spread over their neighbours, then the components, the histogram and the
// blocks of the result are looked at.
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/orientation/resolution_analysis.h"
#include "imagelib/orientation/resolution_planes.h"
#include "imagelib/toolkit/contours.h"
#include "imagelib/toolkit/plane_conversion.h"
#include "imagelib/toolkit/range_dilation.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Histogram of the non-white pixels inside a contour's box; 1 when it is wide.
bool BoxHasWideLevels(const uint8_t* page, int32_t w, const ZRContour& c)
{
    int32_t histogram[256] = {};
    // Both box limits are inclusive. Other components that reach into the box are counted too,
    // since the page is read and not the contour.
    for (int32_t y = c.iMinY; y <= c.iMaxY; ++y)
        for (int32_t x = c.iMinX; x <= c.iMaxX; ++x) {
            const uint8_t p = page[int64_t(y) * w + x];
            if (p != 255) ++histogram[p];
        }
    return ArNarrowClusters(histogram) == 0;
}

// The fullest (b) and second fullest (s) of the coarse levels.
void CoarseTopTwo(const int32_t* histogram, int32_t* b, int32_t* s)
{
    *b = histogram[0] > histogram[8] ? 0 : 8;
    *s = 8 - *b;
    // The loop relies on *b and *s being two different levels with *s no fuller than *b; when a
    // new fullest level comes, the old one moves down to second.
    for (int32_t level = 16; level <= 248; level += 8) {
        if (histogram[level] > histogram[*b]) {
            *s = *b;
            *b = level;
        } else if (histogram[level] > histogram[*s]) {
            *s = level;
        }
    }
}

}  // namespace

ZRResult ArComponentTest(const uint8_t* page, int32_t w, int32_t h, int32_t* flag)
{
    if (!page || !flag || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    *flag = 0;
    const ZROwnerTag tag = ZR_OWN_TAG();
    uint8_t* packed = nullptr;
    int32_t rowBytes = 0;
    // The range stops at 254, which leaves white out. If packed stays null, no contour is
    // extracted and the flag stays 0.
    zrPackBitsInRange(kArPool, &packed, &rowBytes, page, w, h, 0, 254, tag);
    ZRContour* outer = nullptr;
    ZRContour* holes = nullptr;
    int32_t outerCount = 0, holeCount = 0, largestOuter = 0, largestHole = 0;
    if (packed)
        zrExtractContours(packed, rowBytes, h, &outer, &outerCount, &largestOuter, &holes, &holeCount,
                          &largestHole);
    // A lone contour is tested whatever its size; among several, one must span at least 6 pixels
    // in both directions.
    if (outerCount == 1) {
        *flag = BoxHasWideLevels(page, w, outer[0]) ? 1 : 0;
    } else {
        for (int32_t i = 0; i < outerCount; ++i) {
            const ZRContour& c = outer[i];
            if (c.iMaxX > c.iMinX + 4 && c.iMaxY > c.iMinY + 4 && BoxHasWideLevels(page, w, c)) {
                *flag = 1;
                break;
            }
        }
    }
    zrFreeContourArray(outer, outerCount);
    zrFreeContourArray(holes, holeCount);
    return FreeOwnerBlocks(kArPool, ZR_SUCCESS, tag);
}

int32_t ArPictureContent(const uint8_t* page, int32_t w, int32_t h, const int32_t* histogram)
{
    if (!page || !histogram || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    const int64_t n = int64_t(w) * h;
    // The dilations take page as input and this copy as output, so the second one also starts from
    // the original levels.
    auto* copy = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(n), kZrZeroFill));
    if (!copy) return ZR_ERR_NOMEM;
    std::memcpy(copy, page, size_t(n));

    int32_t b = 0, s = 0;
    CoarseTopTwo(histogram, &b, &s);
    static const int32_t kOnes[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Nothing is spread when level 248 is among the top two. Otherwise, on 1000000 pixels, the
    // second level needs more than 300000 and the fullest more than 500000.
    if (b != 248 && s != 248) {
        // Full-width counts: the dilations also act on pages of more than 65534 pixels.
        if (10 * int64_t(histogram[s]) > 3 * n)
            zrDilateInRange(kArPool, page, &copy, w, h, s, s, s, kOnes, 3, ZR_OWNER_ALL);
        if (2 * int64_t(histogram[b]) > n)
            zrDilateInRange(kArPool, page, &copy, w, h, b, b, 255, kOnes, 3, ZR_OWNER_ALL);
    }

    int32_t copyHistogram[256] = {};
    // The caller's histogram was made before the spreading, so the copy is counted afresh.
    for (int64_t i = 0; i < n; ++i) ++copyHistogram[copy[i]];
    int32_t result;
    int32_t flag = 0;
    ArComponentTest(copy, w, h, &flag);
    // The order matters: a wide component gives 1 at once, narrow clusters then give 0, and the
    // remaining pages are left to ArBusyBlock.
    if (flag == 1)
        result = 1;
    else if (ArNarrowClusters(copyHistogram) == 1)
        result = 0;
    else
        result = ArBusyBlock(copy, w, h);
    FreeMemory(copy);
    return result;
}
