// Probe bands across the ends of a segment.
#include "imagelib/toolkit/form_line_probe_bands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagelib/helpers/geometry.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/form_line_candidates.h"

namespace {

// Entry counts before and after the centre along the band, clipped to the image.
void Extents(int32_t centre, int32_t size, double a, double b, double factor, int32_t* back, int32_t* ahead)
{
    *back = std::min(centre, std::abs(int32_t(a * factor)));
    *ahead = std::abs(int32_t(b * factor));
    // Clips the forward count to the image: with size 100, centre 95 and 10 positions wanted, only
    // 4 are left, ending at 99. The backward count is clipped the same way by the min with centre.
    if (centre + *ahead >= size) *ahead = size - centre - 1;
}

}  // namespace

// The band is walked in fixed point from its centre, first backwards, then forwards, and each
// position stores the range r - c to r + c around the current middle r. a and b are lengths
// measured along the tilted band; Extents turns them into counts of columns or rows.
ZRResult flrBuildProbeBand(const ZRImage* image, int32_t a, int32_t b, FLRProbeBand* band, int32_t c)
{
    if (!band->iEnabled) return ZR_ERR_RANGE;
    band->iBuilt = 1;
    band->iAngle = flrNormaliseAngle(band->iAngle);
    const double degrees = band->iAngle / 1000.0;
    const double s = SinDeg(degrees), co = CosDeg(degrees);
    const bool columns = band->iDirection == 1;  // one row range per column
    const int32_t along = columns ? image->iWidth : image->iHeight;   // positions
    const int32_t across = columns ? image->iHeight : image->iWidth;  // range limits
    const int32_t centre = columns ? band->iCentreX : band->iCentreY;
    const int32_t mid = columns ? band->iCentreY : band->iCentreX;
    if (centre < 0 || centre >= along) return ZR_ERR_PARAM;
    int32_t back, ahead;
    Extents(centre, along, a, b, columns ? co : s, &back, &ahead);
    // The sign of the step is E; its size the other factor's magnitude.
    const int32_t step = int32_t(std::fabs(columns ? s : co) * 100000);
    // Angles are thousandths of a degree. For columns 30000 gives 1, so row numbers rise with x,
    // and 150000 gives -1, so they fall. For rows the sign changes just above 90 degrees instead
    // of 45.
    const int32_t e = band->iAngle < (columns ? 45001 : 90001) ? 1 : -1;
    // Each position takes two 32-bit values: 10 back and 12 ahead make 23 positions and 184 bytes.
    const uint64_t bytes = 8 * uint64_t(uint32_t(back + ahead + 1));
    void* block = band->piEntries;
    ZRResult res = zrGrowBlock(kFlrPool, &block, &band->iEntryCapacity, bytes, band->iStorageKind,
                               band->pOwnerTag, 0x40, ZR_ERR_RANGE);
    // Stored before the result is checked, so the band keeps whichever block zrGrowBlock left it
    // with, also on failure.
    band->piEntries = static_cast<int32_t*>(block);
    if (res != ZR_SUCCESS) return res;
    int32_t* entries = band->piEntries;
    auto put = [&](int32_t index, int32_t r) {
        entries[2 * index] = std::max(0, r - c);
        entries[2 * index + 1] = std::min(across - 1, r + c);
    };
    put(back, mid);
    int32_t filled = 0;
    // acc counts hundred-thousandths of a pixel and starts at one half, so r moves at the rounded
    // place. With step 30000 it runs 80000, 110000: r moves at the second position and 10000 is
    // carried on, which brings the next move at the fifth.
    for (int32_t acc = 50000, r = mid; filled < back - 1; ++filled) {
        acc += step;
        if (acc > 99999) {
            acc -= 100000;
            if (r - e < 0) break;
            r -= e;
        }
        put(back - 1 - filled, r);
    }
    // The walk fills from the centre towards index 0 and can stop early, so unused pairs at the
    // front are squeezed out. With back 10 and filled 9, drop is 1 and the centre's pair moves
    // from index 10 to 9. The ranges overlap, which std::copy allows when moving to lower
    // addresses.
    if (filled < back) {
        const int32_t drop = back - filled;
        std::copy(entries + 2 * drop, entries + 2 * (back + 1), entries);
    }
    // From here entry i belongs to position iFirstPos + i, and flrProbeExtent relies on this. With
    // centre 50 and filled 9, index 0 is position 41 and index 9 the centre.
    band->iFirstPos = centre - filled;
    band->iCentreIndex = filled;
    int32_t forward = 0;
    for (int32_t acc = 50000, r = mid; forward < ahead - 1; ++forward) {
        acc += step;
        if (acc > 99999) {
            acc -= 100000;
            if (r + e >= across) break;
            r += e;
        }
        put(filled + 1 + forward, r);
    }
    band->iLastIndex = filled + forward;
    band->iLastPos = band->iFirstPos + band->iLastIndex;
    return ZR_SUCCESS;
}

namespace {

// -1 ends the walk, 1 the position holds ink (or is passed over), 0 it has none.
int32_t PositionHasInk(const ZRImage* image, const FLRProbeBand* band, int32_t index, int32_t pos, uint8_t mask)
{
    const int32_t low = band->piEntries[2 * index], high = band->piEntries[2 * index + 1];
    // An inverted range is passed over without ending the walk: mid -20 with c 3 gives the pair 0
    // and -17. A pair with low equal to high + 1 scans nothing and returns 0.
    if (low > high + 1) return 1;
    const bool columns = band->iDirection == 1;
    const int32_t limit = (columns ? image->iHeight : image->iWidth) - 1;
    for (int32_t k = std::max(0, low); k <= std::min(high, limit); ++k) {
        const uint8_t* p = columns ? image->ucpData + int64_t(k) * image->iBytesPerLine + pos
                                   : image->ucpData + int64_t(pos) * image->iBytesPerLine + k;
        if (*p & mask) return 1;
    }
    return 0;
}

}  // namespace

int32_t flrProbeExtent(const ZRImage* image, const FLRParam* param, const FLRProbeBand* band, uint8_t mask)
{
    if ((band->iDirection != 1 && band->iDirection != 2) || !band->piEntries) return 0;
    const bool columns = band->iDirection == 1;
    const int32_t centre = columns ? band->iCentreX : band->iCentreY;
    const int32_t size = columns ? image->iWidth : image->iHeight;
    // The centre is not tested and counts as one position. Ink at 20 positions before it and 26
    // after it gives 47, just enough when iMinLineLength is 47, its value at 300 dpi.
    int32_t lowest = centre, highest = centre;
    for (int32_t k = 1; centre - k >= band->iFirstPos && band->iCentreIndex - k >= 0 && centre - k >= 0; ++k) {
        if (!PositionHasInk(image, band, band->iCentreIndex - k, centre - k, mask)) break;
        lowest = centre - k;
    }
    for (int32_t k = 1; centre + k <= band->iLastPos && band->iCentreIndex + k <= band->iLastIndex &&
                        centre + k < size;
         ++k) {
        // The first position without ink ends the walk, so ink beyond a gap adds nothing to the
        // extent.
        if (!PositionHasInk(image, band, band->iCentreIndex + k, centre + k, mask)) break;
        highest = centre + k;
    }
    return highest - lowest + 1 >= param->iMinLineLength ? 1 : 0;
}

int32_t flrProbeBothEnds(const ZRImage* image, const FLRParam* param, int32_t halfWidth, FLRProbeBand* a,
                         FLRProbeBand* b, uint8_t mask)
{
    // The build result is not looked at; a band that still has no entries gives 0 in
    // flrProbeExtent. Each arm is iMinLineSpan long, 94 pixels at 300 dpi.
    flrBuildProbeBand(image, param->iMinLineSpan, param->iMinLineSpan, a, halfWidth);
    if (!flrProbeExtent(image, param, a, mask)) return 0;
    flrBuildProbeBand(image, param->iMinLineSpan, param->iMinLineSpan, b, halfWidth);
    return flrProbeExtent(image, param, b, mask);
}
