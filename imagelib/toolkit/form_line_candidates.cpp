// Candidate runs of a projection's bitmap.
#include "imagelib/toolkit/form_line_candidates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The pointers lead into the object, so writing through them stores the result there. otherExtent
// is a copy taken when the view is made and does not follow later changes.
struct AxisView {
    ZRBuf* projection;
    ZRBuf* bitmap;
    int32_t* candidates;
    int32_t* wideRuns;
    int32_t* maxGap;
    int32_t* minGap;
    int32_t* extent;
    int32_t otherExtent;
};

// Maps axis 1 to the column projection and axis 2 to the row one. For another value it returns
// false and leaves v unset, so callers must stop there.
bool View(FLRObject* o, int32_t axis, AxisView* v)
{
    if (axis == 1)
        *v = {&o->zr_s_ProjectToHorAxis, &o->zr_s_BitmapOfCandidateLinePixLocation_Hor,
              &o->iNumOfCandidateLines_ProjectToHorAxis, &o->iNumOfWideRuns_Hor, &o->iMaxGap_Hor,
              &o->iMinGap_Hor, &o->iExtent_Hor, o->iExtent_Ver};
    else if (axis == 2)
        *v = {&o->zr_s_ProjectToVerAxis, &o->zr_s_BitmapOfCandidateLinePixLocation_Ver,
              &o->iNumOfCandidateLines_ProjectToVerAxis, &o->iNumOfWideRuns_Ver, &o->iMaxGap_Ver,
              &o->iMinGap_Ver, &o->iExtent_Ver, o->iExtent_Hor};
    else
        return false;
    return true;
}

// Marked bytes of a bitmap; none when it has no block.
const uint8_t* Marks(const ZRBuf* bitmap, int32_t* n)
{
    *n = bitmap->cpBuf ? std::max(0, bitmap->iDataNumber) : 0;
    // The pointer may be null, but n is then 0 and the loops over it do not run.
    return static_cast<const uint8_t*>(bitmap->cpBuf);
}

const int32_t* Counts(const ZRBuf* projection, int32_t* n)
{
    *n = projection->cpBuf ? std::max(0, projection->iDataNumber) : 0;
    return static_cast<const int32_t*>(projection->cpBuf);
}

// The run that starts at or after from, as first..last, or false.
bool NextRun(const uint8_t* b, int32_t n, int32_t from, int32_t* first, int32_t* last)
{
    // Callers may pass last + 1 of the previous run, which can equal n; the search then ends at
    // once. A byte marks a bin only when it equals 1.
    int32_t i = std::max(0, from);
    while (i < n && b[i] != 1) ++i;
    if (i >= n) return false;
    *first = i;
    while (i + 1 < n && b[i + 1] == 1) ++i;
    *last = i;
    return true;
}

}  // namespace

bool flrNextMarkedRun(const ZRBuf* bitmap, int32_t from, int32_t* first, int32_t* last)
{
    int32_t n;
    const uint8_t* b = Marks(bitmap, &n);
    return NextRun(b, n, from, first, last);
}

// Angles are in thousandths of a degree and a line looks the same after half a turn. The remainder
// keeps the sign of the input, so -30000 needs the added 180000 to become 150000.
int32_t flrNormaliseAngle(int32_t angle)
{
    int32_t a = angle % 180000;
    return a < 0 ? a + 180000 : a;
}

// Marks each bin whose count exceeds the threshold, together with `before` bins below it and
// `after` bins above it. Close peaks therefore merge into one run.
ZRResult flrMarkCandidateBins(const ZRBuf* projection, ZRBuf* bitmap, int32_t threshold,
                              int32_t before, int32_t after)
{
    if (!projection || !bitmap || before < 0 || after < 0) return ZR_ERR_PARAM;
    if (!projection->cpBuf || projection->iDataNumber < 0) return ZR_ERR_RANGE;
    const int32_t n = projection->iDataNumber;
    if (n == 0) return ZR_ERR_EMPTY;
    bitmap->iDataNumber = n;
    if (bitmap->iBufSize < n || !bitmap->cpBuf) {
        const ZRResult rc = zrGrowBuf(kFlrPool, bitmap, uint32_t(n), kZrZeroFill, ZR_ERR_RANGE);
        if (rc != ZR_SUCCESS) return rc;
        bitmap->iBufSize = n;
    }
    auto* marks = static_cast<uint8_t*>(bitmap->cpBuf);
    // A block that was large enough is reused and may still hold earlier marks, so it is cleared
    // here.
    std::memset(marks, 0, size_t(n));
    const auto* counts = static_cast<const int32_t*>(projection->cpBuf);
    // When both margins are set and together reach the length of the projection, the first bin
    // over the threshold marks the whole bitmap, wherever it lies.
    const bool spansAll = before != 0 && after != 0 && int64_t(before) + after + 1 >= n;
    for (int32_t i = 0; i < n; ++i) {
        if (counts[i] <= threshold) continue;
        if (spansAll) {
            std::memset(marks, 1, size_t(n));
            break;
        }
        // The sums are taken in 64 bits so that large margins cannot overflow before clipping. Bin
        // 2 with a margin of 3 starts at 0.
        const int32_t lo = int32_t(std::max<int64_t>(0, int64_t(i) - before));
        const int32_t hi = int32_t(std::min<int64_t>(n - 1, int64_t(i) + after));
        std::memset(marks + lo, 1, size_t(hi - lo + 1));
    }
    return ZR_SUCCESS;
}

// Counts the marked runs and, among them, the wide ones, whose highest bin reaches nine tenths of
// the other axis's extent. That extent must be stored beforehand by flrAxisExtent, otherwise the
// limit rests on an old value.
ZRResult flrCountCandidateLines(FLRObject* object, int32_t axis)
{
    AxisView v;
    if (!View(object, axis, &v)) return ZR_ERR_PARAM;
    *v.candidates = *v.wideRuns = 0;
    int32_t n, np;
    const uint8_t* b = Marks(v.bitmap, &n);
    const int32_t* counts = Counts(v.projection, &np);
    const int32_t wide = int32_t(int64_t(v.otherExtent) * 9 / 10);
    int32_t first, last;
    for (int32_t from = 0; NextRun(b, n, from, &first, &last); from = last + 1) {
        ++*v.candidates;
        // A run that touches the last bin counts as a candidate but not as a wide run, whatever
        // its peak.
        if (last == n - 1) continue;
        int32_t peak = INT32_MIN;
        for (int32_t i = first; i <= last && i < np; ++i) peak = std::max(peak, counts[i]);
        // The peak keeps its start value when the projection is shorter than the bitmap and has no
        // bins for this run.
        if (peak >= wide && peak != INT32_MIN) ++*v.wideRuns;
    }
    return ZR_SUCCESS;
}

// Success does not mean a run was found: at the end of the bitmap first and last are both -1.
ZRResult flrNextCandidateLine(const FLRObject* object, int32_t from, int32_t* first, int32_t* last,
                              int32_t axis)
{
    AxisView v;
    if (!View(const_cast<FLRObject*>(object), axis, &v)) return ZR_ERR_PARAM;
    *first = *last = -1;
    int32_t n;
    const uint8_t* b = Marks(v.bitmap, &n);
    int32_t f, l;
    if (NextRun(b, n, from, &f, &l)) {
        *first = f;
        *last = l;
    }
    return ZR_SUCCESS;
}

// Stores the largest and smallest gap behind the marked runs. The blank before the first run is
// not counted, and 0 in both fields means there was no gap.
ZRResult flrCandidateGaps(FLRObject* object, int32_t axis)
{
    AxisView v;
    if (!View(object, axis, &v)) return ZR_ERR_PARAM;
    *v.maxGap = *v.minGap = 0;
    int32_t n;
    const uint8_t* b = Marks(v.bitmap, &n);
    int32_t first, last;
    if (!NextRun(b, n, 0, &first, &last)) return ZR_SUCCESS;
    for (;;) {
        int32_t nextFirst, nextLast;
        const bool more = NextRun(b, n, last + 1, &nextFirst, &nextLast);
        // The last run is measured to the end of the bitmap: runs 3..5 and 9..10 in 20 bins give
        // gaps of 3 and 9.
        const int32_t gap = (more ? nextFirst : n) - (last + 1);
        if (gap > 0) {
            *v.maxGap = std::max(*v.maxGap, gap);
            // A minimum of 0 stands for not set yet, which works because only positive gaps get
            // here.
            if (*v.minGap == 0 || gap < *v.minGap) *v.minGap = gap;
        }
        if (!more) break;
        last = nextLast;
    }
    return ZR_SUCCESS;
}

int32_t flrAxisExtent(FLRObject* object, int32_t axis, int32_t angle)
{
    AxisView v;
    if (!View(object, axis, &v)) return ZR_ERR_PARAM;
    int32_t n;
    const int32_t* p = Counts(v.projection, &n);
    // Reduces the angle to its distance from the nearer axis: 91000 becomes 1000 and 80000 becomes
    // 10000.
    int32_t a = angle % 90000;
    if (a > 45000) a = 90000 - a;
    int32_t i = 0;
    while (i < n && p[i] == 0) ++i;
    int32_t extent = 0;
    if (i < n) {
        extent = 1;
        // Counts from the first occupied bin up to the first hole of two or more bins. Counts 4 4
        // 0 4 0 0 4 give an extent of 4, and the last bin is ignored.
        for (++i; i < n;) {
            if (p[i] != 0) {
                ++extent;
                ++i;
            } else if (i + 1 < n && p[i + 1] != 0) {
                extent += 2;  // a one-bin hole is bridged
                i += 2;
            } else {
                break;
            }
        }
    }
    // Dividing by the cosine lengthens the extent for the tilt: 100 bins at 10 degrees are stored
    // as 102.
    const double rad = a / 1000.0 * M_PI / 180.0;
    *v.extent = int32_t(extent / std::cos(rad) + 0.5);
    return *v.extent;
}

ZRResult flrProjectionBorderFlags(const ZRImage* image, FLRObject* o)
{
    // First and last entries of a shift table; 0 for an empty one.
    auto ends = [](const ZRBuf& b, int32_t* s0, int32_t* sN) {
        const auto* s = static_cast<const int32_t*>(b.cpBuf);
        const bool any = s && b.iDataNumber > 0;
        *s0 = any ? s[0] : 0;
        *sN = any ? s[b.iDataNumber - 1] : 0;
    };
    // Only the two ends of a shift table are read, so the test relies on the extreme shifts lying
    // there.
    int32_t c0, cN, r0, rN;
    ends(o->zr_s_ShiftVerAxis, &c0, &cN);
    ends(o->zr_s_ShiftHorAxis, &r0, &rN);
    uint32_t f = 0;
    // Each side sets one bit of its pair, the lower when both ends of the shift stay inside the
    // image. A top of 3 with shifts 0 and 5 gives 3 - 5 = -2, so 0x02 is set.
    f |= (o->iTop - c0 >= 0 && o->iTop - cN >= 0) ? 0x01 : 0x02;
    f |= (o->iBottom + c0 < image->iHeight && o->iBottom + cN < image->iHeight) ? 0x04 : 0x08;
    f |= (o->iLeft - r0 >= 0 && o->iLeft - rN >= 0) ? 0x10 : 0x20;
    f |= (o->iRight + r0 < image->iWidth && o->iRight + rN < image->iWidth) ? 0x40 : 0x80;
    o->uPositionFlags = f;
    return ZR_SUCCESS;
}

int32_t flrLengthAtAngle(int32_t length, int32_t angle)
{
    int32_t a = flrNormaliseAngle(angle);
    // Steep angles are measured from the vertical, so 80000 and 10000 both shorten a length of 100
    // to 98.
    if (a >= 45000 && a < 135000) a -= 90000;
    const double rad = a / 1000.0 * M_PI / 180.0;
    // From 135000 up the cosine is negative, and the absolute value restores a length.
    return std::abs(int32_t(length * std::cos(rad) + 0.5));
}
