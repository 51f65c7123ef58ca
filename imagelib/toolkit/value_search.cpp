// Value bounding boxes and extremes of arrays and point sets.
#include <algorithm>

#include "imagelib/toolkit/geometry_helpers.h"

namespace {

// Finds the tight box around the 8-bit pixels that equal, or differ from, a value, and the
// extremes of integer arrays and point sets. zrValueBoundingBox clips its search to the image and
// asks Matcher about single pixels and column stretches. The other functions are independent
// linear scans that keep nothing between calls.
struct Matcher {
    const ZRImage* image;
    uint8_t value;
    bool equal;
    bool At(int32_t x, int32_t y) const
    {
        const uint8_t p = image->ucpData[int64_t(y) * image->iBytesPerLine + x];
        return (p == value) == equal;
    }
    bool ColumnHas(int32_t x, int32_t top, int32_t bottom) const
    {
        for (int32_t y = top; y <= bottom; ++y)
            if (At(x, y)) return true;
        return false;
    }
};

}  // namespace

ZRResult zrValueBoundingBox(const ZRImage* image, const ZRRect* search, ZRRect* box, int32_t value,
                            int32_t mode)
{
    if (!image || !search || !box || !image->ucpData || image->ucBitsPerPixel != 8 ||
        (mode != 1 && mode != 2))
        return ZR_ERR_PARAM;
    // The search stays inside the image.
    const int32_t left = std::max(search->iLeft, 0), right = std::min(search->iRight, image->iWidth - 1);
    const int32_t top = std::max(search->iTop, 0), bottom = std::min(search->iBottom, image->iHeight - 1);
    // Only the low 8 bits of value count, so 256 searches for 0. Mode 2 matches every pixel that
    // differs from it.
    const Matcher m{image, uint8_t(value), mode == 1};
    int32_t x0 = -1, y0 = -1;
    // The first hit in row order fixes the top edge for good, but x0 is only the leftmost hit of
    // that row. A rectangle that is empty after clipping runs no iteration and ends as
    // ZR_ERR_EMPTY.
    for (int32_t y = top; y <= bottom && x0 < 0; ++y)
        for (int32_t x = left; x <= right; ++x)
            if (m.At(x, y)) {
                x0 = x;
                y0 = y;
                break;
            }
    if (x0 < 0) return ZR_ERR_EMPTY;
    ZRRect found{x0, x0, y0, y0};
    // Climbs from the bottom to the first row with a hit; if there is none below y0, the box stays
    // one row high.
    for (int32_t y = bottom; y > y0 && found.iBottom == y0; --y)
        for (int32_t x = left; x <= right; ++x)
            if (m.At(x, y)) {
                found.iBottom = y;
                // This hit also widens the box, which leaves fewer columns for the scans below.
                if (x < x0) found.iLeft = x;
                else if (x > x0) found.iRight = x;
                break;
            }
    // Only columns outside the box so far are tested, from the outside in. With hits at (5,2),
    // (9,3) and (3,4), the row scans give left 3 and right 5, and the right-hand scan then stops
    // at 9.
    for (int32_t x = left; x < found.iLeft; ++x)
        if (m.ColumnHas(x, found.iTop, found.iBottom)) {
            found.iLeft = x;
            break;
        }
    for (int32_t x = right; x > found.iRight; --x)
        if (m.ColumnHas(x, found.iTop, found.iBottom)) {
            found.iRight = x;
            break;
        }
    *box = found;
    return ZR_SUCCESS;
}

// The return value is either the maximum or an error code, so only status tells a negative maximum
// from a failure.
int32_t zrArrayMax(const ZRBuf* buf, int32_t* status)
{
    int32_t result = ZR_SUCCESS;
    if (!buf || !buf->cpBuf) result = ZR_ERR_PARAM;
    else if (buf->iDataNumber < 1) result = ZR_ERR_RANGE;
    if (status) *status = result;
    if (result != ZR_SUCCESS) return result;
    const int32_t* v = static_cast<const int32_t*>(buf->cpBuf);
    return *std::max_element(v, v + buf->iDataNumber);
}

int32_t zrIntMax(const int32_t* values, int32_t n, int32_t* status)
{
    if (!values || n < 1) {
        if (status) *status = ZR_ERR_PARAM;
        return ZR_ERR_PARAM;
    }
    if (status) *status = ZR_SUCCESS;
    return *std::max_element(values, values + n);
}

ZRResult zrPointsMinMax(const ZRPointD* points, int32_t n, double* minY, double* maxY, double* minX,
                        double* maxX)
{
    if (!points || n == 0 || !minY || !maxY || !minX || !maxX) return ZR_ERR_PARAM;
    double y0 = points[0].y, y1 = y0, x0 = points[0].x, x1 = x0;
    for (int32_t i = 1; i < n; ++i) {
        // The else is enough because y0 never exceeds y1: a value below the minimum cannot be a
        // new maximum.
        if (points[i].y < y0) y0 = points[i].y;
        else if (points[i].y > y1) y1 = points[i].y;
        if (points[i].x < x0) x0 = points[i].x;
        else if (points[i].x > x1) x1 = points[i].x;
    }
    *minY = y0;
    *maxY = y1;
    *minX = x0;
    *maxX = x1;
    return ZR_SUCCESS;
}
