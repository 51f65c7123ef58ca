/*
 * Sums orientation votes from a page's character regions into the caller's angle slots. The
 * buffers are prepared once and reused by each region. Within the loop the order matters: the
 * region is turned into plane 0, the pen width is estimated from that plane, and the stroke pass
 * then uses both to produce four votes.
 */
#include "imagelib/orientation/cjk_orientation_entry.h"

#include <cmath>
#include <initializer_list>

#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_region_prepare.h"
#include "imagelib/orientation/cjk_stroke_width.h"

#define AO_CHINESE_HERE "AOChineseProc", __LINE__

namespace {

bool Usable(const uint8_t* image, const AOCharRegionList& regions, int32_t width, int32_t height, double angle,
            int32_t bytesPerLine, int32_t pixelKind, const int32_t* wideAngle)
{
    if (!image || !wideAngle || !regions.regions || regions.count <= 0 || width <= 0 || height <= 0) return false;
    if (!std::isfinite(angle)) return false;
    // Only 1-bit rows have their stride checked: 5 bytes hold 40 pixels, so a width of 41 is
    // refused. The product is taken in 64 bits so that it cannot overflow.
    return pixelKind != 1 || int64_t(bytesPerLine) * 8 >= width;
}

// Adds the region's votes slot by slot; true once a slot reaches the limit.
bool AddVotes(const int32_t votes[4], int32_t* wideAngle)
{
    // Maps vote index to degrees, so votes[1] lands in wideAngle[270]; the caller's array
    // therefore needs at least 271 entries.
    static constexpr int kSlot[4] = {0, 270, 180, 90};
    for (int k = 0; k < 4; ++k) {
        wideAngle[kSlot[k]] += votes[k];
        if (wideAngle[kSlot[k]] >= kAOChineseVoteLimit) return true;
    }
    return false;
}

}  // namespace

int32_t AOChineseProc(const uint8_t* image, int32_t offsetX, int32_t offsetY, AOCharRegionList regions,
                      int32_t width, double angle, int32_t height, int32_t bytesPerLine, int32_t pixelKind,
                      int32_t* wideAngle)
{
    MDBG(2, "", "", "[%s:%d] %s in \n", AO_CHINESE_HERE, __func__);
    // Angles from 270 up are folded back by 270, so 300 is handled as 30; smaller ones pass
    // unchanged.
    const double degrees = angle >= 270 ? angle - 270 : angle;
    int32_t result = 0;
    AOChineseBuffers b{};
    if (Usable(image, regions, width, height, angle, bytesPerLine, pixelKind, wideAngle)) {
        const int32_t prepared = PrepareChineseBuffers(image, width, height, bytesPerLine, pixelKind, offsetX,
                                                       offsetY, degrees, regions, &b);
        if (prepared != 0) result = prepared;
        for (int32_t n = 0; prepared == 0 && n < regions.count; ++n) {
            int32_t w = 0, h = 0;
            // A skipped region leaves result as the previous analysed region set it.
            if (RotateChineseRegion(b, regions, n, &w, &h) < 0) continue;
            MDBG(2, "", "", "[%s:%d] #num %d \n", AO_CHINESE_HERE, n);
            AOWord word{};
            InitialAOWord(&word);
            const int32_t pen = EstimateStrokeWidth(b.Plane(0), w, h, int32_t(b.side), &word);
            int32_t votes[4] = {};
            result = AOStrokeProcWith(&b.strokes, b.Plane(0), b.Plane(2), pen, w + 2, h + 2, int32_t(b.side), &word,
                                      votes, n);
            // Votes count only when the stroke pass returns a positive result, but that result is
            // kept either way.
            if (result > 0 && AddVotes(votes, wideAngle)) break;
        }
    }
    if (wideAngle)
        for (int slot : {0, 90, 180, 270})
            MDBG(2, "", "", "[%s:%d] WideAngleArr[%d]=%d \n", AO_CHINESE_HERE, slot, wideAngle[slot]);
    // Reached on every path, including refused input, where b still holds its zero initial values.
    ReleaseChineseBuffers(&b);
    MDBG(2, "", "", "[%s:%d] %s Out \n", AO_CHINESE_HERE, __func__);
    return result;
}
