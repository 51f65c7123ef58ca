// Integer shear of a rectangle by column or row shifts.
#include "imagelib/toolkit/shear.h"

#include <cstring>

#include "imagelib/helpers/geometry.h"
#include "imagelib/toolkit/angle_steps.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The geometry of one shear, worked out once from angle and size. Both entry points use it to size
// their blocks, to fill the shift table and to place the pixels, so these always agree on the
// output layout.
struct ShearPlan {
    bool byColumns;
    int32_t w, h;              // the rectangle
    int32_t outW, outH;
    int32_t offset;            // o
    int32_t step;              // f
    bool descending;           // s = o - r, else o + r
    bool flat;                 // all shifts 0
    int32_t Entries() const { return byColumns ? w : h; }
};

ShearPlan Plan(int32_t angle, int32_t w, int32_t h)
{
    const int32_t a = zrFoldAngle(angle);
    const double t = TanDeg(a / 1000.0);
    ShearPlan p{};
    p.w = w;
    p.h = h;
    // Near the horizontal, columns slide by w * t in total; in the steep band, rows slide by h /
    // t. Choosing this way keeps the change between neighbouring columns or rows to about one
    // pixel at most.
    p.byColumns = a < 45000 || a >= 135000;
    // The signed drift across the rectangle. At 30000 with w = 100 it is about 57.7, so the offset
    // is 58, the output is 58 rows higher and the shifts fall from there. At 150000 it is about
    // -57.7: the offset is 0, v is still 58 and the shifts rise.
    const double u = p.byColumns ? w * t : h / t;
    int32_t v;
    if (u >= 0) {
        p.offset = int32_t(u + 0.5);
        v = p.offset;
    } else {
        p.offset = 0;
        // u is negative here, so this rounds its absolute value to the nearest integer.
        v = int32_t(0.5 - u);
    }
    p.outW = p.byColumns ? w : w + v;
    p.outH = p.byColumns ? h + v : h;
    if (p.byColumns) {
        p.flat = a == 0;
        p.descending = a < 45000;
        // The sign is taken out so that the step is not negative; descending carries the direction
        // instead. At 30000 and at 150000 the step is 57735 in both cases.
        p.step = int32_t((p.descending ? t : -t) * 100000);
    } else {
        p.flat = a == 90000;
        p.descending = a < 90000;
        // The tangent is negative above 90000, and the negated numerator keeps the step positive
        // there too.
        p.step = int32_t((p.descending ? 100000 : -100000) / t);
    }
    return p;
}

void FillShifts(const ShearPlan& p, int32_t* shifts)
{
    const int32_t n = p.Entries();
    // Without a slant there is nothing to accumulate, and Shear relies on the same flag to copy
    // whole rows.
    if (p.flat) {
        std::memset(shifts, 0, sizeof(int32_t) * size_t(n));
        return;
    }
    ZRStepAccumulator steps(p.step);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = steps.Next();
        shifts[i] = p.descending ? p.offset - r : p.offset + r;
    }
}

// Writes without bounds checks, so the shifts must lie between 0 and the amount by which the plan
// enlarged the output. The source may have padded lines and start inside a larger image; the
// output is packed at outW bytes per line.
void Shear(const ShearPlan& p, const uint8_t* src, int64_t srcStride, const ZRRect& r, const int32_t* shifts,
           uint8_t* out, uint8_t fill)
{
    // The shifted pixels leave triangles at the edges uncovered, and these keep the fill value, so
    // this must come before the copying.
    std::memset(out, fill, size_t(p.outW) * size_t(p.outH));
    for (int32_t j = 0; j < p.h; ++j) {
        const uint8_t* row = src + (r.iTop + j) * srcStride + r.iLeft;
        if (p.byColumns) {
            if (p.flat) {
                std::memcpy(out + int64_t(j) * p.outW, row, size_t(p.w));
                continue;
            }
            // Neighbouring columns can have different shifts, so a source row is scattered over
            // several output rows: with a shift of 3, the pixel from row j lands in row j + 3.
            for (int32_t i = 0; i < p.w; ++i) out[int64_t(j + shifts[i]) * p.outW + i] = row[i];
        } else {
            // A row moves as one piece, so a single copy does. This also covers the flat case,
            // where the shift is 0.
            std::memcpy(out + int64_t(j) * p.outW + shifts[j], row, size_t(p.w));
        }
    }
}

bool RectFits(const ZRRect* r, int32_t width, int32_t height)
{
    // The bounds are inclusive: iRight may be at most width - 1, and equal left and right edges
    // mean one column.
    return r && r->iLeft >= 0 && r->iTop >= 0 && r->iLeft <= r->iRight && r->iTop <= r->iBottom &&
           r->iRight < width && r->iBottom < height;
}

bool SizesFit(const ShearPlan& p)
{
    // The products are formed in 64 bits because the callers then compute the byte counts in 32
    // bits and keep them in signed fields.
    return int64_t(p.outW) * p.outH <= INT32_MAX && int64_t(p.Entries()) * 4 <= INT32_MAX;
}

}  // namespace

ZRResult zrShearAlongAngle(int32_t pool, const ZRImage* source, const ZRRect* rect, int32_t angle,
                           ZRImage* destination, ZRBuf* shifts, uint8_t fill)
{
    // Marks the scratch shift table used when the caller passes none. The exits after that
    // allocation go through FreeOwnerBlocks with this tag, while a table or pixel block of the
    // caller is kept under its own descriptor.
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    if (!destination || !source || !source->ucpData || source->ucBitsPerPixel != 8 ||
        !RectFits(rect, source->iWidth, source->iHeight))
        return ZR_ERR_PARAM;
    const ShearPlan p = Plan(angle, rect->iRight - rect->iLeft + 1, rect->iBottom - rect->iTop + 1);
    if (!SizesFit(p)) return ZR_ERR_PARAM;
    destination->iWidth = destination->iBytesPerLine = p.outW;
    destination->iHeight = p.outH;
    const uint32_t shiftBytes = 4u * uint32_t(p.Entries());
    int32_t* table;
    ZRResult res;
    if (shifts) {
        if ((res = zrGrowBuf(pool, shifts, shiftBytes, kZrZeroFill, ZR_ERR_PARAM)) != ZR_SUCCESS) return res;
        std::memset(shifts->cpBuf, 0, shiftBytes);
        // The count comes from the block's capacity, so it can exceed the number of columns or
        // rows; the entries in use are the first p.Entries().
        shifts->iDataNumber = shifts->iBufSize / 4;
        table = static_cast<int32_t*>(shifts->cpBuf);
    } else {
        table = static_cast<int32_t*>(ZR_ALLOC(pool, nullptr, shiftBytes, kZrZeroFill, ownTag));
        if (!table) return ZR_ERR_NOMEM;
    }
    const uint32_t bytes = uint32_t(p.outW) * uint32_t(p.outH);
    ZRBuf* pixels = &destination->zr_s_Buf;
    if ((res = zrGrowBuf(pool, pixels, bytes, kZrZeroFill, ZR_ERR_PARAM)) != ZR_SUCCESS)
        return FreeOwnerBlocks(pool, res, ownTag);
    pixels->iDataNumber = int32_t(bytes);
    // Growing may have replaced the block, so the pixel pointer is taken from the buffer
    // descriptor afterwards.
    destination->ucpData = static_cast<uint8_t*>(pixels->cpBuf);
    destination->ucBitsPerPixel = 8;
    destination->usXResolution = source->usXResolution;
    destination->usYResolution = source->usYResolution;
    FillShifts(p, table);
    Shear(p, source->ucpData, source->iBytesPerLine, *rect, table, destination->ucpData, fill);
    return FreeOwnerBlocks(pool, ZR_SUCCESS, ownTag);
}

namespace {

ZRResult ShearPlane(int32_t pool, const uint8_t* source, int32_t width, const ShearPlan& p, void* output,
                    int32_t* outputCapacity, int32_t outputMode, void* shifts, int32_t* shiftCapacity,
                    int32_t shiftMode, uint8_t fill, ZROwnerTag tag, ZROwnerTag ownTag)
{
    // Stands in when the caller gives no capacity variable, so the request has somewhere to point.
    int32_t scratchCapacity = 0;
    ZRStorageRequest shiftReq{pool, shifts, shiftCapacity ? shiftCapacity : &scratchCapacity, shiftMode,
                              4u * uint32_t(p.Entries()), tag, ownTag, ZR_ERR_NOMEM, true};
    void* table = nullptr;
    ZRResult res = zrStorageBuffer(shiftReq, &table);
    if (res != ZR_SUCCESS) return res;
    // In a caller's block the whole capacity is cleared, so entries beyond the last column or row
    // read 0.
    if (shiftMode == 2 || shiftMode == 4) std::memset(table, 0, size_t(*shiftCapacity));
    int32_t planeScratch = 0;
    ZRStorageRequest outReq{pool, output, outputCapacity ? outputCapacity : &planeScratch, outputMode,
                            uint32_t(p.outW) * uint32_t(p.outH), tag, ownTag, ZR_ERR_NOMEM, true};
    void* plane = nullptr;
    if ((res = zrStorageBuffer(outReq, &plane)) != ZR_SUCCESS) return res;
    // This reaches to the end of the caller's block; Shear itself fills only outW x outH bytes.
    if (outputMode == 2 || outputMode == 4) std::memset(plane, fill, size_t(*outputCapacity));
    FillShifts(p, static_cast<int32_t*>(table));
    // The packed plane is treated as a rectangle covering everything, with its width as the line
    // stride.
    const ZRRect whole{0, p.w - 1, 0, p.h - 1};
    Shear(p, source, width, whole, static_cast<int32_t*>(table), static_cast<uint8_t*>(plane), fill);
    return ZR_SUCCESS;
}

}  // namespace

ZRResult zrShearPlaneAlongAngle(int32_t pool, const uint8_t* source, int32_t width, int32_t height,
                                int32_t angle, void* output, int32_t* outputCapacity, int32_t outputMode,
                                int32_t* outputWidth, int32_t* outputHeight, void* shifts,
                                int32_t* shiftCapacity, int32_t shiftMode, uint8_t fill, ZROwnerTag tag)
{
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    if (!source || width <= 0 || height <= 0) return ZR_ERR_PARAM;
    const ShearPlan p = Plan(angle, width, height);
    if (!SizesFit(p)) return ZR_ERR_PARAM;
    // The sizes are stored before any block is requested, so a caller whose block turns out too
    // small still learns the dimensions needed.
    if (outputWidth) *outputWidth = p.outW;
    if (outputHeight) *outputHeight = p.outH;
    const ZRResult res = ShearPlane(pool, source, width, p, output, outputCapacity, outputMode, shifts,
                                    shiftCapacity, shiftMode, fill, tag, ownTag);
    // Success and failure both leave through here, which is why ShearPlane can return early
    // without releasing its scratch blocks itself.
    return FreeOwnerBlocks(pool, res, ownTag);
}
