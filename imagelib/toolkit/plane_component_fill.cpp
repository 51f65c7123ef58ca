// The plane is viewed as a ZRImage of the caller's block and the slots as tracked ZRBufs, so
// the run-based fill of component_fill does the work.
#include "imagelib/toolkit/plane_component_fill.h"

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr uint32_t kCallersBlock = 0;  // any kind but 1 and 2: never reallocated

// Wraps a caller's pointer and byte capacity as a tracked buffer. It is a copy, so a block
// re-taken during the fill reaches the caller only through the write-back at the end.
ZRBuf SlotBuf(void** slot, const int32_t* capacity, ZROwnerTag tag)
{
    return ZRBuf{slot ? *slot : nullptr, capacity ? *capacity : 0, 0, tag, ZR_STORAGE_TRACKED};
}

}  // namespace

ZRResult zrFillPlaneValueComponent(int32_t pool, uint8_t* plane, int32_t width, int32_t height, int32_t startX,
                                   int32_t startY, uint8_t fill, ZRComponent* component, void** listA,
                                   int32_t* capacityA, void** listB, int32_t* capacityB, int32_t mode,
                                   ZROwnerTag ownerTag)
{
    if (mode != ZR_STORE_GROW && mode != ZR_STORE_SCRATCH) return ZR_ERR_PARAM;
    if (!plane || !component || width <= 0 || height <= 0 || startX < 0 || startY < 0 || startX >= width ||
        startY >= height)
        return ZR_ERR_PARAM;
    // The two lists must be separate slots and separate blocks, as both are in use during one
    // fill; two NULL slots are accepted.
    if (mode == ZR_STORE_GROW && (!listA || !capacityA || !listB || !capacityB || listA == listB ||
                                  (*listA && *listA == *listB)))
        return ZR_ERR_PARAM;
    // The start was checked against the plane above, so the index is in range: start (3, 2) at
    // width 10 reads byte 23.
    if (plane[int64_t(startY) * width + startX] == fill) return ZR_ERR_EMPTY;

    const ZROwnerTag own = ZR_OWN_TAG();
    const bool callers = mode == ZR_STORE_GROW;
    ZRBuf a = callers ? SlotBuf(listA, capacityA, ownerTag) : ZRBuf{nullptr, 0, 0, own, ZR_STORAGE_TRACKED};
    ZRBuf b = callers ? SlotBuf(listB, capacityB, ownerTag) : ZRBuf{nullptr, 0, 0, own, ZR_STORAGE_TRACKED};
    ZRImage image{};
    image.ucpData = plane;
    image.iWidth = width;
    image.iHeight = height;
    // The plane has no row padding, so the row distance is the width.
    image.iBytesPerLine = width;
    image.ucBitsPerPixel = 8;
    zrImageSetOwner(&image, ownerTag, kCallersBlock);
    ZRResult r = zrFillValueComponent(pool, &image, startX, startY, fill, component, &a, &b);
    // Scratch lists carry the tag own and are released under it whatever r is. In the other mode
    // the slots are updated even after a failure, since a list may already have moved.
    if (!callers) return FreeOwnerBlocks(pool, r, own);
    *listA = a.cpBuf;
    *capacityA = a.iBufSize;
    *listB = b.cpBuf;
    *capacityB = b.iBufSize;
    return r;
}
