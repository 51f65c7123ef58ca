// Candidate line tests.
#include "imagelib/toolkit/form_line_candidate_tests.h"

#include <algorithm>
#include <vector>

#include "imagelib/toolkit/form_line_candidates.h"

namespace {

// Inclusive bin range, so a run of one bin has first equal to last and its length is last - first
// + 1.
struct Run {
    int32_t first, last;
};

// Collects the marked runs in ascending order by restarting the search one bin past the last end.
// The vector is empty when the bitmap has no mark.
std::vector<Run> Runs(const ZRBuf* bitmap)
{
    std::vector<Run> runs;
    Run r;
    for (int32_t from = 0; flrNextMarkedRun(bitmap, from, &r.first, &r.last); from = r.last + 1) runs.push_back(r);
    return runs;
}

// Does no range check. Both callers clip the coordinates to the image first.
uint8_t Pixel(const ZRImage* image, int32_t x, int32_t y)
{
    return image->ucpData[size_t(y) * size_t(image->iWidth) + size_t(x)];
}

// Strongest of the first eight non-zero bins met walking from `from` by `dir` over count bins.
int32_t Strongest(const int32_t* p, int32_t from, int32_t count, int32_t dir, bool* any)
{
    // Zero bins are stepped over without counting towards the eight. The count limit keeps the
    // walk inside its half of the projection.
    int32_t best = 0, seen = 0;
    for (int32_t k = 0, i = from; k < count && seen < 8; ++k, i += dir)
        if (p[i] != 0) {
            ++seen;
            best = seen == 1 ? p[i] : std::max(best, p[i]);
        }
    *any = seen > 0;
    return best;
}

}  // namespace

// Follows the candidate's bins through the object one step per shift entry and adds up the long
// stretches that hold a masked pixel. Gives 1 when those stretches cover more than an eighth of
// the steps.
int32_t flrCandidateContinuity(const ZRImage* image, const FLRObject* o, const int32_t run[2],
                               int32_t angle, uint8_t mask, const ZRBuf* shiftBuf, int32_t axis,
                               const FLRParam* param)
{
    if (axis != 1 && axis != 2) return 0;
    const int32_t u = flrLengthAtAngle(param->iMinLineSpan, flrNormaliseAngle(angle));
    const auto* shift = static_cast<const int32_t*>(shiftBuf->cpBuf);
    const int32_t n = shift ? shiftBuf->iDataNumber : 0;
    const int32_t across = axis == 1 ? image->iWidth : image->iHeight;
    const int32_t along = axis == 1 ? image->iHeight : image->iWidth;
    const int32_t origin = axis == 1 ? o->iLeft : o->iTop;
    const int32_t stepOrigin = axis == 1 ? o->iTop : o->iLeft;
    int64_t total = 0;
    int32_t open = -1;  // first step of the current covered stretch
    for (int32_t i = 0; i < n; ++i) {
        const int32_t step = stepOrigin + i;
        // Subtracting the shift turns a projection bin back into an image coordinate. With origin
        // 100, run 5..8 and a shift of 2 the window is 103..106, then clipped to the image.
        const int32_t lo = std::max(0, origin + run[0] - shift[i]);
        const int32_t hi = std::min(across - 1, origin + run[1] - shift[i]);
        bool covered = false;
        for (int32_t c = lo; step >= 0 && step < along && c <= hi && !covered; ++c)
            covered = (axis == 1 ? Pixel(image, c, step) : Pixel(image, step, c)) & mask;
        if (covered && open < 0) open = i;
        if (!covered && open >= 0) {
            // A stretch must be strictly longer than u to count, so short touches by crossing
            // strokes add nothing to the total.
            if (i - open > u) total += i - open;
            open = -1;
        }
    }
    // A stretch still open at the last step has no uncovered step to close it, so it is added
    // here.
    if (open >= 0 && n - open > u) total += n - open;
    // For 800 steps a total of 101 passes (808 > 800) and 100 does not. With no shift entries both
    // sides are 0 and the result is 0.
    return 8 * total > n ? 1 : 0;
}

int32_t flrLongestMarkedRun(const ZRBuf* bitmap)
{
    int32_t longest = 0;
    for (const Run& r : Runs(bitmap)) longest = std::max(longest, r.last - r.first + 1);
    return longest;
}

// Works on the axis with the shorter extent, the vertical one on a tie. Needs flrAxisExtent, the
// candidate marks and flrCountCandidateLines to have filled the object for that axis.
bool flrIsStrokeBlock(const FLRObject* o, const FLRParam* param)
{
    const bool hor = o->iExtent_Hor < o->iExtent_Ver;
    const int32_t b = hor ? o->iExtent_Hor : o->iExtent_Ver;
    const int32_t e = int32_t(int64_t(hor ? o->iExtent_Ver : o->iExtent_Hor) * 9 / 10);
    const int32_t w = hor ? o->iNumOfWideRuns_Hor : o->iNumOfWideRuns_Ver;
    const int32_t c = hor ? o->iNumOfCandidateLines_ProjectToHorAxis : o->iNumOfCandidateLines_ProjectToVerAxis;
    const ZRBuf* bitmap = hor ? &o->zr_s_BitmapOfCandidateLinePixLocation_Hor : &o->zr_s_BitmapOfCandidateLinePixLocation_Ver;
    const ZRBuf* proj = hor ? &o->zr_s_ProjectToHorAxis : &o->zr_s_ProjectToVerAxis;
    if (w < 1) return false;
    const int32_t longest = flrLongestMarkedRun(bitmap);
    // More than four runs that are not wide rule the block out: 7 candidates with 2 wide ones
    // fail, 6 with 2 pass.
    if (w + 4 < c) return false;
    if (int64_t(b) > 12 * int64_t(longest)) return false;
    const std::vector<Run> runs = Runs(bitmap);
    int32_t g = 0;
    if (w == 1) {
        // With one wide run the largest gap between neighbouring runs of either kind decides. A
        // lone run leaves g at 0.
        for (size_t k = 1; k < runs.size(); ++k) g = std::max(g, runs[k].first - runs[k - 1].last - 1);
        return g < param->iMinBreakLength;
    }
    const auto* p = static_cast<const int32_t*>(proj->cpBuf);
    const int32_t np = p ? proj->iDataNumber : 0;
    auto holdsWide = [&](const Run& r) {
        for (int32_t i = r.first; i <= r.last && i < np; ++i)
            if (p[i] >= e) return true;
        return false;
    };
    int32_t seen = 0, prevLast = -1;
    for (const Run& r : runs) {
        if (!holdsWide(r)) continue;
        // Gaps are measured from one wide run to the next, so narrow runs between them count as
        // part of the gap.
        if (seen > 0) g = std::max(g, r.first - (prevLast + 1));
        prevLast = r.last;
        if (++seen >= w) break;
    }
    // The strokes must also be close relative to the block: extent 40 passes with a gap of 5 (40 <
    // 50) but fails with 4.
    return g < param->iMinBreakLength && b < 10 * g;
}

// Slides a window of consecutive bins along the projection and gives 1 once it holds 95 percent of
// the total, rounded. A total of 101 needs 96.
int32_t flrMassInWindow(const ZRBuf* projection, int32_t window)
{
    const auto* p = static_cast<const int32_t*>(projection->cpBuf);
    const int32_t n = p ? projection->iDataNumber : 0;
    if (window >= n) return 1;
    if (window <= 0) return 0;
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += p[i];
    const int64_t m = int64_t(0.95 * double(total) + 0.5);
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum += p[i];
        if (i >= window) sum -= p[i - window];
        // Tested from the first full window on; before that the sum covers fewer bins than the
        // window.
        if (i >= window - 1 && sum >= m) return 1;
    }
    return 0;
}

int32_t flrEdgesBothSides(uint16_t dpi, const ZRBuf* horizontalEdges, const ZRBuf* verticalEdges,
                          const FLRObject* o, const FLRParam* param, int32_t selector)
{
    if (selector != 1 && selector != 2) return 0;
    // One millimetre in pixels, rounded to nearest: 300 dpi gives 3127 / 254 = 12.
    const int32_t r = (dpi * 10 + 127) / 254;
    const ZRBuf* edges = selector == 1 ? horizontalEdges : verticalEdges;
    const int32_t own = selector == 1 ? o->iExtent_Hor : o->iExtent_Ver;
    const int32_t compared = selector == 1 ? o->iExtent_Ver : o->iExtent_Hor;
    if (2 * own > param->iMinLineSpan) return 0;
    const auto* p = static_cast<const int32_t*>(edges->cpBuf);
    const int32_t n = p ? edges->iDataNumber : 0;
    if (n <= 0) return 0;
    bool firstAny, secondAny;
    const int32_t a = Strongest(p, 0, n / 2 + 1, 1, &firstAny);
    // The two walks cover separate halves: with 10 bins the first takes 0..5 and this one 9 down
    // to 6. Under three bins this half is empty and the result is 0.
    const int32_t b = Strongest(p, n - 1, n - 1 - n / 2, -1, &secondAny);
    // Both sides need a peak that falls short of the compared extent by less than r pixels.
    return firstAny && secondAny && a + r > compared && b + r > compared ? 1 : 0;
}

int32_t flrLineLabelAtBothEnds(const ZRImage* image, const ZRRect* box, int32_t selector)
{
    if (selector != 1 && selector != 2) return 0;
    const int32_t from = std::max(0, selector == 1 ? box->iTop : box->iLeft);
    const int32_t to = std::min(selector == 1 ? image->iHeight - 1 : image->iWidth - 1,
                                selector == 1 ? box->iBottom : box->iRight);
    const int32_t limit = selector == 1 ? image->iWidth : image->iHeight;
    auto has64 = [&](int32_t line) {
        // An end line off the image counts as unlabelled, while the stretch along it is merely
        // clipped.
        if (line < 0 || line >= limit) return false;
        // Compares the whole byte with 64, so a pixel carrying further bits does not match.
        for (int32_t k = from; k <= to; ++k)
            if ((selector == 1 ? Pixel(image, line, k) : Pixel(image, k, line)) == 64) return true;
        return false;
    };
    return has64(selector == 1 ? box->iLeft : box->iTop) && has64(selector == 1 ? box->iRight : box->iBottom) ? 1 : 0;
}
