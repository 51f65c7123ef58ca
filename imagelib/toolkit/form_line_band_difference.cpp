// Band difference test inside the widest gap between candidate lines.
#include "imagelib/toolkit/form_line_band_difference.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/toolkit/projection.h"

namespace {

// A span ending at or before b and, later, one starting at or after c, or the reverse.
bool Between(const ZRList* lines, int32_t b, int32_t c)
{
    bool endsBefore = false, startsAfter = false;
    for (const ZRListElement* s = lines->head; s; s = s->next) {
        // The test comes before the two updates, so one span cannot serve as the neighbour on both
        // sides, and a gap with a line on one side only is refused.
        if ((endsBefore && s->iFirst >= c) || (startsAfter && s->iLast <= b)) return true;
        endsBefore = endsBefore || s->iLast <= b;
        startsAfter = startsAfter || s->iFirst >= c;
    }
    return false;
}

// The bounds replace only the box's edges across the lines, so the profile keeps one count per
// position along them and two bands of one box can be compared index by index.
ZRResult ProjectBand(const ZRImage* image, const ZRRect* box, int32_t from, int32_t to,
                     uint8_t label, int32_t axis, ZRBuf* profile, ZRBuf* shift)
{
    ZRRect r = *box;
    if (axis == 1) r.iTop = from, r.iBottom = to;
    else r.iLeft = from, r.iRight = to;
    return axis == 1 ? zrProjectAlongAngle(1, image, &r, 0, label, 1, profile, shift, nullptr, nullptr, 1)
                     : zrProjectAlongAngle(1, image, &r, 0, label, 1, nullptr, nullptr, profile, shift, 2);
}

}  // namespace

int32_t flrBandsDiffer(FLRObject* o, const ZRImage* image, const ZRRect* box, const ZRList* lines,
                       const ZRList* gaps, uint8_t label, int32_t axis, int32_t* result)
{
    // A failure also answers 0, so only *result tells it from alike bands. Nothing is written
    // there on success, so the caller has to preset it.
    auto fail = [&](ZRResult rc) {
        if (result) *result = rc;
        return 0;
    };
    if (axis != 1 && axis != 2) return fail(ZR_ERR_PARAM);
    int32_t b = 0, c = -1, best = 0;
    for (const ZRListElement* g = gaps->head; g; g = g->next) {
        const int32_t length = g->iLast - g->iFirst + 1;
        // Strictly greater keeps the first of equally wide gaps.
        if (length > best && Between(lines, g->iFirst, g->iLast)) {
            best = length;
            b = g->iFirst;
            c = g->iLast;
        }
    }
    if (best == 0) return fail(ZR_ERR_RANGE);
    // The second and fourth fifths of the gap are projected, leaving out the parts next to the
    // lines and the middle. For b = 100 and c = 150 the bands are 110 to 120 and 130 to 140.
    ZRResult rc = ProjectBand(image, box, (4 * b + c) / 5, (3 * b + 2 * c) / 5, label, axis,
                              &o->zr_s_BandProfileA, &o->zr_s_BandShiftA);
    if (rc == ZR_SUCCESS)
        rc = ProjectBand(image, box, (2 * b + 3 * c) / 5, (b + 4 * c) / 5, label, axis,
                         &o->zr_s_BandProfileB, &o->zr_s_BandShiftB);
    if (rc != ZR_SUCCESS) return fail(rc);
    const int32_t n = o->zr_s_BandProfileA.iDataNumber;
    if (n != o->zr_s_BandProfileB.iDataNumber) return fail(ZR_ERR_PARAM);
    if (n <= 0) return 0;
    const auto* pa = static_cast<const int32_t*>(o->zr_s_BandProfileA.cpBuf);
    const auto* pb = static_cast<const int32_t*>(o->zr_s_BandProfileB.cpBuf);
    int32_t zeroA = 0, zeroB = 0, maxA = 0, maxB = 0;
    for (int32_t i = 0; i < n; ++i) {
        zeroA += pa[i] == 0;
        zeroB += pb[i] == 0;
        maxA = std::max(maxA, pa[i]);
        maxB = std::max(maxB, pb[i]);
    }
    // Ink in more than half the positions of either band answers 1 without a comparison: for n =
    // 5, two empty positions are too few and three are enough to go on.
    if (2 * zeroA < n || 2 * zeroB < n) return 1;
    const int32_t half = std::max(maxA, maxB) / 2;
    int32_t differ = 0;
    // A position counts when the profiles part by at least half the higher peak; peaks of 9 and 6
    // make that 4.
    for (int32_t i = 0; i < n; ++i) differ += std::abs(pa[i] - pb[i]) >= half;
    // More than a quarter must differ: 26 of 100 answers 1, 25 answers 0.
    return 4 * differ > n ? 1 : 0;
}
