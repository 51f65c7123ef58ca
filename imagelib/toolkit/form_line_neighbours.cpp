// Neighbourhood tests of a part of a form-line object.
#include "imagelib/toolkit/form_line_neighbours.h"

#include <algorithm>

#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/geometry_helpers.h"

namespace {

// Examines the surroundings of a labelled part directly in the image bytes. One test walks square
// rings around a centre, another tallies the labels that touch the part's pixels, and the last
// sets a probe band across each end of a thin part and hands both to flrProbeBothEnds. Pixels are
// read without a bounds check, so each caller clamps or tests its coordinates first. The line-end
// probe also reads store->iAngle, which the caller must have set for the current angle.
uint8_t Pixel(const ZRImage* image, int32_t x, int32_t y)
{
    return image->ucpData[int64_t(y) * image->iBytesPerLine + x];
}

}  // namespace

int32_t flrRingHasLabel(const ZRImage* image, ZRPoint centre, int32_t radiusMm, int32_t step, uint8_t mask,
                        int32_t mode)
{
    if (step <= 0) return 0;
    // The radius is rounded to pixels before the division by step: 2 mm at 300 dpi is 23.6, so 24
    // pixels, giving 24 rings at step 1 and 8 at step 3. Pixels between rings are not looked at
    // when step exceeds 1.
    const int32_t n = int32_t(radiusMm * image->usXResolution / 25.4 + 0.5) / step;
    const int32_t w = image->iWidth, h = image->iHeight;
    if (n <= 0 || centre.x < 0 || centre.y < 0 || centre.x >= w || centre.y >= h) return 0;
    auto hit = [&](int32_t x, int32_t y) {
        const uint8_t p = Pixel(image, x, y);
        // A pixel of 0 can never pass the mask test, so mode 1 has to accept it separately.
        return (mode == 1 && p == 0) || (p & mask);
    };
    int32_t l = centre.x, r = centre.x, t = centre.y, b = centre.y;
    bool left = true, right = true, top = true, bottom = true;
    for (int32_t i = 0; i < n; ++i) {
        // Once a side is clamped, the next step takes it out of the image again, so its flag stays
        // false for the remaining rings. The clamped value still bounds the walks along the other
        // sides.
        if ((l -= step) < 0) l = 0, left = false;
        if ((r += step) >= w) r = w - 1, right = false;
        if ((t -= step) < 0) t = 0, top = false;
        if ((b += step) >= h) b = h - 1, bottom = false;
        for (int32_t x = l; x <= r; ++x)
            if ((top && hit(x, t)) || (bottom && hit(x, b))) return 1;
        for (int32_t y = t; y <= b; ++y)
            if ((left && hit(l, y)) || (right && hit(r, y))) return 1;
    }
    return 0;
}

// Walks the label's pixels in the box and tallies their outside neighbours. A neighbour touching
// two of them is counted twice, so the tally measures length of contact rather than number of
// pixels.
uint8_t flrDominantNeighbourLabel(const ZRImage* image, const ZRRect* box, uint8_t label, uint8_t mask)
{
    uint8_t values[8];
    int32_t tally[8] = {};
    int32_t slots = 0;
    auto count = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= image->iWidth || y >= image->iHeight) return;
        const uint8_t v = Pixel(image, x, y) & mask;
        // The comparison comes after masking. With mask 112 a neighbour of 65 counts as 64, while
        // 128 becomes 0 and is dropped.
        if (!v || v == label) return;
        for (int32_t i = 0; i < slots; ++i)
            if (values[i] == v) {
                ++tally[i];
                return;
            }
        // A ninth distinct value finds no slot and is ignored.
        if (slots < 8) values[slots] = v, tally[slots++] = 1;
    };
    for (int32_t y = std::max(0, box->iTop); y <= std::min(box->iBottom, image->iHeight - 1); ++y)
        for (int32_t x = std::max(0, box->iLeft); x <= std::min(box->iRight, image->iWidth - 1); ++x) {
            if (Pixel(image, x, y) != label) continue;
            count(x - 1, y), count(x + 1, y), count(x, y - 1), count(x, y + 1);
        }
    int32_t best = -1;
    // The strict comparison keeps the earlier slot on equal tallies.
    for (int32_t i = 0; i < slots; ++i)
        if (best < 0 || tally[i] > tally[best]) best = i;
    return best < 0 ? 128 : values[best];
}

namespace {

// The middle of the label run first met along a line across the part, or its first
// position when it reaches the far side; -1 without one.
int32_t RunMiddle(const ZRImage* image, int32_t line, int32_t from, int32_t to, uint8_t label, bool columns)
{
    auto at = [&](int32_t k) { return columns ? Pixel(image, line, k) : Pixel(image, k, line); };
    int32_t k = from;
    while (k <= to && at(k) != label) ++k;
    if (k > to) return -1;
    int32_t end = k;
    while (end + 1 <= to && at(end + 1) == label) ++end;
    // A run 10..14 gives 12 when to is 20, but 10 when to is 14.
    return end == to ? k : (k + end) / 2;
}

}  // namespace

// Takes the part's thickness from the first strong run in its filtered projection, then places a
// band at each end, centred on the ink found there and turned across the part.
int32_t flrProbeLineEnds(const ZRImage* image, FLRObject* p, const FLRSegmentStore* store, const FLRParam* param,
                         uint8_t label, FLRProbeBand* a, FLRProbeBand* b, int32_t direction)
{
    const bool horizontal = direction == 1;
    ZRBuf* copy = horizontal ? &p->zr_s_CandidateProjectToVerAxis : &p->zr_s_CandidateProjectToHorAxis;
    ZRBuf* bitmap = horizontal ? &p->zr_s_BitmapOfCandidateLinePixLocation_Ver
                               : &p->zr_s_BitmapOfCandidateLinePixLocation_Hor;
    int32_t status;
    // Only bins near the peak are to be marked: a maximum of 200 gives a threshold of 180.
    flrMarkCandidateBins(copy, bitmap, zrArrayMax(copy, &status) * 9 / 10, 1, 1);
    int32_t f, l;
    if (!flrNextMarkedRun(bitmap, 0, &f, &l)) return 0;
    // About half the thickness, used to move both probes inward from the box ends. A run 10..15
    // gives 2, and a run of one bin gives 0 because the division truncates -1/2.
    const int32_t g = (l - f - 1) / 2;
    const int32_t size = horizontal ? image->iWidth : image->iHeight;
    const int32_t lo = horizontal ? p->iLeft : p->iTop, hi = horizontal ? p->iRight : p->iBottom;
    const int32_t ends[2] = {lo + g < size ? lo + g : lo, hi - g >= 0 ? hi - g : hi};
    const int32_t from = horizontal ? p->iTop : p->iLeft, to = horizontal ? p->iBottom : p->iRight;
    FLRProbeBand* bands[2] = {a, b};
    int32_t across = 0;
    const int32_t s = store->iAngle;
    for (int i = 0; i < 2; ++i) {
        const int32_t middle = RunMiddle(image, std::clamp(ends[i], 0, size - 1), from, to, label, horizontal);
        // If the second end shows no ink on its line, the middle found at the first end is used
        // again.
        if (middle >= 0) across = middle;
        else if (i == 0) across = 0;
        FLRProbeBand* band = bands[i];
        (horizontal ? band->iCentreX : band->iCentreY) = ends[i];
        (horizontal ? band->iCentreY : band->iCentreX) = across;
        band->iEnabled = band->iBuilt = 1;
        band->iDirection = horizontal ? 2 : 1;
        if (horizontal) {
            // Angles are in thousandths of a degree. The band is turned by 90 degrees in whichever
            // direction stays within 0 to 180: 30000 becomes 120000 and 170000 becomes 80000.
            if (s < 45001) band->iAngle = s + 90000;
            else if (s >= 135001 && s <= 180000) band->iAngle = s - 90000;
        } else {
            if (s >= 45000 && s <= 90000) band->iAngle = s + 90000;
            else if (s >= 90001 && s <= 145000) band->iAngle = s - 90000;
        }
    }
    return flrProbeBothEnds(image, param, l - f + 1, a, b, 111);
}
