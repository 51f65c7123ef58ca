/*
 * Computes the mean point of point arrays and linked lists, and from it the distance of each point
 * or the scatter sums. The averaging is left to the geometry helpers; the code here checks
 * arguments, obtains output memory and applies scales. Centroid records carry a valid flag, so a
 * mean computed once is reused by later distance calls until the caller clears the flag. The
 * bare-array variants use a coordinate of -1.0 as the request to compute instead, and write the
 * mean back into the caller's array.
 */
#include "imagelib/toolkit/centroids.h"

#include <cmath>

#include "imagelib/helpers/geometry.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// These casts rely on the toolkit and helper structs having the same layout; a change to one must
// be made in the other.
const PointXY* AsXY(const ZRPoint* p) { return reinterpret_cast<const PointXY*>(p); }
const PointNode* AsNodes(const ZRPointNode* p) { return reinterpret_cast<const PointNode*>(p); }

void SetCentroid(ZRCentroid* c, const double* means)
{
    c->dX = means[0];
    c->dY = means[1];
    c->iValid = 1;
    // The scaled copies are cut toward zero, not rounded: a mean of 2.75 gives 275 at scale 100
    // but 2 at scale 1. iScale must therefore be set before this runs.
    c->iScaledX = int32_t(c->dX * c->iScale);
    c->iScaledY = int32_t(c->dY * c->iScale);
}

// Grows a signal's block to count elements of size bytes; the growth rule keeps an old
// block on failure rather than dropping it.
template <typename Signal, typename T>
ZRResult GrowSignal(int32_t pool, Signal* s, T** data, int32_t count)
{
    // Checked in 64 bits before the product is narrowed below. For doubles the largest count that
    // passes is 268435455.
    if (uint64_t(count) * sizeof(T) > INT32_MAX) return ZR_ERR_NOMEM;
    void* block = *data;
    const uint32_t bytes = uint32_t(count) * sizeof(T);
    // The final 0 makes any storage kind other than tracked allocate plainly instead of failing.
    // Zero fill applies only when the block is actually taken anew.
    if (ZRResult r = zrGrowBlock(pool, &block, &s->iBufSize, bytes, s->iStorageKind, s->pOwnerTag, kZrZeroFill, 0))
        return r;
    *data = static_cast<T*>(block);
    // This is the number of valid elements; after an earlier, longer run the block may hold more.
    s->iDataNumber = count;
    return ZR_SUCCESS;
}

ZRResult DistanceSlot(int32_t pool, double** slot, int32_t count, ZROwnerTag tag)
{
    // A non-null slot is taken to hold at least count doubles already; there is no capacity to
    // check it against.
    if (*slot) return ZR_SUCCESS;
    if (uint64_t(count) * 8 > INT32_MAX) return ZR_ERR_NOMEM;
    *slot = static_cast<double*>(ZR_ALLOC(pool, nullptr, uint32_t(count) * 8, kZrZeroFill, tag));
    return *slot ? ZR_SUCCESS : ZR_ERR_NOMEM;
}

double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

bool ToCompute(const double* centre) { return centre[0] == -1.0 || centre[1] == -1.0; }

}  // namespace

ZRResult zrCentroid(const ZRPoint* points, int32_t count, ZRCentroid* centroid)
{
    if (!centroid) return ZR_ERR_PARAM;
    // Cleared first, so a failed computation cannot leave an older mean marked as valid.
    centroid->iValid = 0;
    double means[2];
    if (PointArrayCentroid(AsXY(points), count, means) < 0) return ZR_ERR_PARAM;
    SetCentroid(centroid, means);
    return ZR_SUCCESS;
}

int32_t zrListCentroid(const ZRPointNode* list, ZRCentroid* centroid)
{
    if (!centroid) return PointListCentroid(nullptr, nullptr);
    centroid->iValid = 0;
    double means[2];
    const int32_t n = PointListCentroid(AsNodes(list), means);
    if (n < 0) return n;
    SetCentroid(centroid, means);
    return n;
}

ZRResult zrCentroidDistances(int32_t pool, const ZRPoint* points, int32_t count, ZRCentroid* centroid,
                             ZRSignal* signal)
{
    if (!signal || !centroid || count < 0) return ZR_ERR_PARAM;
    if (count == 0) return ZR_ERR_EMPTY;
    if (!points) return ZR_ERR_PARAM;
    // A valid centroid is used without looking at whether it belongs to these points, so a caller
    // that changes the points must clear iValid.
    if (!centroid->iValid) zrCentroid(points, count, centroid);
    if (ZRResult r = GrowSignal(pool, signal, &signal->dpBuf, count)) return r;
    const double f = signal->dScale;
    for (int32_t i = 0; i < count; ++i) {
        double dx = points[i].x - centroid->dX, dy = points[i].y - centroid->dY;
        // Scaling both differences scales the distance: 3 and 4 at scale 2 become 6 and 8, giving
        // 10.
        if (f != 1.0) dx *= f, dy *= f;
        signal->dpBuf[i] = std::sqrt(dx * dx + dy * dy);
    }
    return ZR_SUCCESS;
}

ZRResult zrCentroidIntDistances(int32_t pool, const ZRPoint* points, int32_t count, ZRCentroid* centroid,
                                ZRIntSignal* signal)
{
    if (!signal || !centroid || count < 0) return ZR_ERR_PARAM;
    if (count == 0) return ZR_ERR_EMPTY;
    if (!points) return ZR_ERR_PARAM;
    if (!centroid->iValid) {
        // Taking the signal's scale before computing makes both scales equal, so the scaled means
        // are used below without a lossy conversion.
        centroid->iScale = signal->iScale;
        zrCentroid(points, count, centroid);
    }
    const int64_t s = signal->iScale, t = centroid->iScale;
    // Guards the divisions below; when both scales are 0 no division takes place.
    if (s != t && t == 0) return ZR_ERR_PARAM;
    // Converts the mean from the centroid's scale to the signal's. With s 10 and t 100, a scaled
    // 275 becomes 27, the fraction being dropped.
    const int64_t cx = s == t ? centroid->iScaledX : s * centroid->iScaledX / t;
    const int64_t cy = s == t ? centroid->iScaledY : s * centroid->iScaledY / t;
    if (ZRResult r = GrowSignal(pool, signal, &signal->ipBuf, count)) return r;
    for (int32_t i = 0; i < count; ++i) {
        // The points are whole units and are brought to the signal's scale here, to match cx and
        // cy.
        const int64_t dx = s * points[i].x - cx, dy = s * points[i].y - cy;
        signal->ipBuf[i] = int32_t(std::sqrt(double(dx * dx + dy * dy)));
    }
    return ZR_SUCCESS;
}

ZRResult zrCentroidDistancesArray(int32_t pool, const ZRPoint* points, int32_t count, double centre[2],
                                  double** slot, ZROwnerTag tag)
{
    if (!slot || !centre || count < 0) return ZR_ERR_PARAM;
    if (count == 0) return ZR_ERR_EMPTY;
    if (!points) return ZR_ERR_PARAM;
    // The mean lands in the caller's array, so a second call with the same array skips this step.
    if (ToCompute(centre)) PointArrayCentroid(AsXY(points), count, centre);
    if (ZRResult r = DistanceSlot(pool, slot, count, tag)) return r;
    for (int32_t i = 0; i < count; ++i) (*slot)[i] = Distance(points[i].x - centre[0], points[i].y - centre[1]);
    return ZR_SUCCESS;
}

ZRResult zrListCentroidDistances(int32_t pool, const ZRPointNode* list, double centre[2], int32_t* count,
                                 double** slot, ZROwnerTag tag)
{
    if (!slot || !count || !centre) return ZR_ERR_PARAM;
    if (ToCompute(centre)) {
        // A missing list is an error only when the mean is to be computed; with a given centre the
        // count is an input and is not replaced.
        if (!list) return ZR_ERR_PARAM;
        *count = PointListCentroid(AsNodes(list), centre);
    }
    if (*count <= 0) {
        *slot = nullptr;
        return *count == 0 ? ZR_SUCCESS : ZR_ERR_PARAM;
    }
    if (ZRResult r = DistanceSlot(pool, slot, *count, tag)) return r;
    int32_t i = 0;
    // Stops at the shorter of list and count. If the list ends early, the remaining entries stay
    // zero in a new block and keep their old values in a reused one.
    for (const ZRPointNode* p = list; p && i < *count; p = p->next, ++i)
        (*slot)[i] = Distance(p->x - centre[0], p->y - centre[1]);
    return ZR_SUCCESS;
}

ZRResult zrScatterMatrix(ZRPointArray** points, const double* centre, double out[4])
{
    if (!points || !*points || !out) return ZR_ERR_PARAM;
    const ZRPointArray& a = **points;
    if (a.iCount > 0 && !a.pPoints) return ZR_ERR_PARAM;
    // A centre passed in is used exactly as given, -1.0 included. These start values matter to no
    // result, since an empty array skips the loop and yields four zeros.
    double c[2] = {-1.0, -1.0};
    if (centre) {
        c[0] = centre[0];
        c[1] = centre[1];
    } else if (a.iCount > 0) {
        PointArrayCentroid(AsXY(a.pPoints), a.iCount, c);
    }
    double sxx = 0, sxy = 0, syy = 0;
    for (int32_t i = 0; i < a.iCount; ++i) {
        const double dx = a.pPoints[i].x - c[0], dy = a.pPoints[i].y - c[1];
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    out[0] = sxx;
    // The matrix is symmetric, and its entries are plain sums, not divided by the count. Points
    // (0,0) and (2,2) around (1,1) give 2 in all four places.
    out[1] = out[2] = sxy;
    out[3] = syy;
    return ZR_SUCCESS;
}
