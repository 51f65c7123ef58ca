// Outer contours within size limits become regions; each takes copies of the holes whose
// bounding boxes lie within its own. A hole inside several regions is copied into each.
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/contours.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Extents are max - min, so a box from 10 to 50 has extent 40 and still passes a limit of 40.
bool WithinLimits(const ZRContour& c, int32_t limitX, int32_t limitY)
{
    return c.iMaxX - c.iMinX <= limitX && c.iMaxY - c.iMinY <= limitY;
}

// Edges may coincide, so a hole box equal to the outline's box counts as inside. Only boxes are
// compared: a hole can pass although its points lie outside the contour itself, for example in the
// notch of an L-shaped one.
bool Inside(const ZRContour& hole, const ZROutline& o)
{
    return hole.iMinX >= o.iMinX && hole.iMinY >= o.iMinY && hole.iMaxX <= o.iMaxX && hole.iMaxY <= o.iMaxY;
}

// Copies the contour's points as x, y pairs into an outline. false when memory runs out.
bool CopyOutline(const ZRContour& c, ZROutline* o)
{
    const int32_t n = c.iPointCount > 0 ? c.iPointCount : 0;
    // At least one pair is allocated even for an empty contour, so a null pointer here means only
    // that memory ran out.
    o->ipPoints = static_cast<int32_t*>(AllocateMemory(nullptr, uint64_t(n ? n : 1) * 2 * sizeof(int32_t), 0));
    if (!o->ipPoints) return false;
    for (int32_t i = 0; i < n; ++i) {
        o->ipPoints[2 * i] = c.ipX[i];
        o->ipPoints[2 * i + 1] = c.ipY[i];
    }
    o->iPointCount = n;
    o->iMinX = c.iMinX;
    o->iMaxX = c.iMaxX;
    o->iMinY = c.iMinY;
    o->iMaxY = c.iMaxY;
    return true;
}

// The indexes of the contours within the limits, in a tracked list; -1 when memory runs out.
int32_t Select(int32_t pool, ZROwnerTag tag, const ZRContour* c, int32_t count, int32_t limitX,
               int32_t limitY, int32_t** out)
{
    *out = nullptr;
    // A missing holes array gives an empty selection, not an error, so regions can be built
    // without holes.
    if (!c || count <= 0) return 0;
    *out = static_cast<int32_t*>(ZR_ALLOC(pool, nullptr, uint32_t(count) * sizeof(int32_t), 0, tag));
    if (!*out) return -1;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (WithinLimits(c[i], limitX, limitY)) (*out)[n++] = i;
    return n;
}

// Counts the holes first and copies them in a second pass, since the count sizes the block. With
// 25 holes inside, iHolesInside becomes 25 while 20 outlines are allocated and stored. On false
// the region is left partly filled for zrFreeRegionArray to release.
bool FillHoles(ZRRegion* region, const ZRContour* holes, const int32_t* chosen, int32_t chosenCount)
{
    for (int32_t i = 0; i < chosenCount; ++i)
        if (Inside(holes[chosen[i]], *region->pOutline)) ++region->iHolesInside;
    if (region->iHolesInside == 0) return true;
    const int32_t stored = region->iHolesInside < kZrRegionHoleSlots ? region->iHolesInside : kZrRegionHoleSlots;
    auto* outlines = static_cast<ZROutline*>(AllocateMemory(nullptr, uint64_t(stored) * sizeof(ZROutline), kAllocZeroFill));
    if (!outlines) return false;
    // The block is hung on slot 0 before any copying, so a failure midway still leaves it where
    // zrFreeRegionArray looks for it.
    region->apHoles[0] = outlines;
    for (int32_t i = 0; i < chosenCount && region->iHolesStored < stored; ++i) {
        if (!Inside(holes[chosen[i]], *region->pOutline)) continue;
        ZROutline* slot = outlines + region->iHolesStored;
        if (!CopyOutline(holes[chosen[i]], slot)) return false;
        // The count rises only after a successful copy, so cleanup does not visit a slot whose
        // points were not allocated.
        region->apHoles[region->iHolesStored++] = slot;
    }
    return true;
}

}  // namespace

ZRResult zrGroupContours(int32_t pool, ZRRegion** regions, int32_t* regionCount, const ZRContour* outer,
                         int32_t outerCount, int32_t outerLimitX, int32_t outerLimitY, const ZRContour* holes,
                         int32_t holeCount, int32_t holeLimitX, int32_t holeLimitY)
{
    if (!regions || !regionCount || !outer || outerCount <= 0) return ZR_ERR_PARAM;
    const ZROwnerTag tag = ZR_OWN_TAG();
    *regions = nullptr;
    *regionCount = 0;
    int32_t* outerChosen;
    int32_t* holeChosen;
    // Both index lists belong to one owner tag, so each later return releases them together
    // through FreeOwnerBlocks.
    const int32_t nOuter = Select(pool, tag, outer, outerCount, outerLimitX, outerLimitY, &outerChosen);
    const int32_t nHoles = Select(pool, tag, holes, holeCount, holeLimitX, holeLimitY, &holeChosen);
    if (nOuter < 0 || nHoles < 0) return FreeOwnerBlocks(pool, ZR_ERR_NOMEM, tag);
    if (nOuter == 0) return FreeOwnerBlocks(pool, ZR_SUCCESS, tag);
    // Cleanup relies on the zero fill: a region not reached yet has a null outline and no stored
    // holes, so the whole array can be released after a failure at any index.
    auto* made = static_cast<ZRRegion*>(AllocateMemory(nullptr, uint64_t(nOuter) * sizeof(ZRRegion), kAllocZeroFill));
    if (!made) return FreeOwnerBlocks(pool, ZR_ERR_NOMEM, tag);
    for (int32_t i = 0; i < nOuter; ++i) {
        ZRRegion& region = made[i];
        region.pOutline = static_cast<ZROutline*>(AllocateMemory(nullptr, sizeof(ZROutline), kAllocZeroFill));
        if (!region.pOutline || !CopyOutline(outer[outerChosen[i]], region.pOutline) ||
            !FillHoles(&region, holes, holeChosen, nHoles)) {
            zrFreeRegionArray(&made, nOuter);
            return FreeOwnerBlocks(pool, ZR_ERR_NOMEM, tag);
        }
    }
    *regions = made;
    *regionCount = nOuter;
    // Releases the tracked index lists; the regions come from AllocateMemory and stay with the
    // caller until zrFreeRegionArray.
    return FreeOwnerBlocks(pool, ZR_SUCCESS, tag);
}

void zrFreeRegionArray(ZRRegion** regions, int32_t count)
{
    if (!regions || !*regions) return;
    for (int32_t i = 0; i < count; ++i) {
        ZRRegion& r = (*regions)[i];
        if (r.pOutline) FreeMemory(r.pOutline->ipPoints);
        FreeMemory(r.pOutline);
        // The points go first, because the outlines that point to them live in the block released
        // next through slot 0.
        for (int32_t h = 0; h < r.iHolesStored; ++h) FreeMemory(r.apHoles[h]->ipPoints);
        FreeMemory(r.apHoles[0]);
    }
    FreeMemory(*regions);
    *regions = nullptr;
}
