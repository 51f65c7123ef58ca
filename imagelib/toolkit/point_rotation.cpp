/*
 * Rotates a list of points with one sine and cosine computed up front, writing to the caller's
 * block or to a new one taken when the slot is empty.
 */
#include "imagelib/toolkit/point_rotation.h"

#include "imagelib/helpers/geometry.h"
#include "imagelib/toolkit/tracked_memory.h"

ZRResult zrRotatePoints(int32_t pool, const ZRPoint* points, int32_t count, ZRPointD** output,
                        ZROwnerTag tag, double degrees)
{
    if (!output || count < 0) return ZR_ERR_PARAM;
    // Tested before points, so an empty list may come with a NULL array.
    if (count == 0) return ZR_ERR_EMPTY;
    if (!points) return ZR_ERR_PARAM;
    if (!*output) {
        if (uint64_t(count) * sizeof(ZRPointD) > uint64_t(INT32_MAX)) return ZR_ERR_NOMEM;
        *output = static_cast<ZRPointD*>(ZR_ALLOC(pool, nullptr, uint32_t(count) * sizeof(ZRPointD),
                                                  kZrZeroFill, tag));
        if (!*output) return ZR_ERR_NOMEM;
    }
    // 90 degrees takes (1, 0) to (0, 1).
    const double c = CosDeg(degrees);
    const double s = SinDeg(degrees);
    for (int32_t i = 0; i < count; ++i) {
        const double x = points[i].x, y = points[i].y;
        (*output)[i] = {x * c - y * s, x * s + y * c};
    }
    return ZR_SUCCESS;
}
