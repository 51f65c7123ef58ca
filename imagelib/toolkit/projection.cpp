// Projection along an angle. The shifts come from integer accumulation, so the pixel
// loops hold no floating point.
#include "imagelib/toolkit/projection.h"

#include <cstring>

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/projection_binning.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The pixel source and test of either variant.
struct Source {
    const uint8_t* pixels;
    int64_t bytesPerLine;
    // A bit mask when byMask is set, otherwise the exact pixel value to compare with.
    uint8_t key;
    bool byMask;  // (pixel & key) tested, else pixel == key
    // When false, the pixels that fail the test are counted instead.
    bool wantSet; // type 1
    bool Counts(uint8_t p) const
    {
        const bool hit = byMask ? (p & key) != 0 : p == key;
        return hit == wantSet;
    }
};

// Fills the per-row shifts, then counts each matching pixel in bin column + shift: column 3 of a
// row with shift 2 goes to bin 5. The profile must reach the last column plus the largest shift.
void CountA(const Source& src, const ZRRect& r, const ZRProjBinning& part, int32_t* profile, int32_t* shifts)
{
    const int32_t w = r.iRight - r.iLeft + 1, h = r.iBottom - r.iTop + 1;
    zrProjFillShifts(shifts, h, part);
    for (int32_t k = 0; k < h; ++k) {
        const uint8_t* row = src.pixels + (r.iTop + k) * src.bytesPerLine + r.iLeft;
        int32_t* bins = profile + shifts[k];
        for (int32_t x = 0; x < w; ++x)
            if (src.Counts(row[x])) ++bins[x];
    }
}

// The counterpart of CountA with a shift per column, so the bin changes by row. The shifts must
// have been filled by the caller.
void CountB(const Source& src, const ZRRect& r, int32_t* profile, const int32_t* shifts)
{
    const int32_t w = r.iRight - r.iLeft + 1, h = r.iBottom - r.iTop + 1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = src.pixels + (r.iTop + y) * src.bytesPerLine + r.iLeft;
        for (int32_t x = 0; x < w; ++x)
            if (src.Counts(row[x])) ++profile[y + shifts[x]];
    }
}

// The right and bottom edges are inclusive, hence the strict comparison here and the + 1 in the
// sizes: left 2 and right 5 span 4 columns.
bool RectFits(const ZRRect* r, int64_t width, int64_t height)
{
    return r && r->iLeft >= 0 && r->iTop >= 0 && r->iLeft <= r->iRight && r->iTop <= r->iBottom &&
           r->iRight < width && r->iBottom < height;
}

ZRResult GrowZeroed(int32_t pool, ZRBuf* buf, int32_t entries, int32_t** block)
{
    // The entry count is recorded even when no block is asked for or the growth fails.
    buf->iDataNumber = entries;
    if (!block) return ZR_SUCCESS;
    ZRResult res = zrGrowBuf(pool, buf, 4 * uint64_t(uint32_t(entries)), 0, 0);
    if (res != ZR_SUCCESS) return res;
    // Covers the whole buffer, which may be larger than the entries need, so no old counts remain
    // behind them.
    std::memset(buf->cpBuf, 0, size_t(buf->iBufSize));
    *block = static_cast<int32_t*>(buf->cpBuf);
    return ZR_SUCCESS;
}

// Output order: 0 profile A, 1 shift table A, 2 profile B, 3 shift table B. Each part
// reports both counts (prepare without a block), then readies its shift table and then
// its profile.
template <typename Prepare>
ZRResult ProjectParts(const Source& src, const ZRRect& rect, int32_t angle, bool counts, int32_t parts,
                      Prepare prepare)
{
    const int32_t w = rect.iRight - rect.iLeft + 1, h = rect.iBottom - rect.iTop + 1;
    const ZRProjDirections d = zrProjDirections(angle);
    int32_t *profile = nullptr, *shifts = nullptr;
    ZRResult res;
    for (int32_t part = 0; part < 2; ++part) {
        if (!(parts & (1 << part))) continue;
        // Part A needs one shift per row and part B one per column: a rectangle 100 wide and 50
        // high takes 50 and 100 entries.
        const ZRProjBinning geometry = part == 0 ? zrProjBinningA(d.a, w, h) : zrProjBinningB(d.b, w, h);
        const int32_t shiftCount = part == 0 ? h : w;
        // Both counts go out before a block is requested, so the caller learns the needed sizes
        // even if one of the two requests below fails.
        prepare(2 * part, geometry.length, nullptr);
        prepare(2 * part + 1, shiftCount, nullptr);
        // A failure ends the whole run, so part B is not even sized after part A has failed.
        if ((res = prepare(2 * part + 1, shiftCount, &shifts)) != ZR_SUCCESS) return res;
        if ((res = prepare(2 * part, geometry.length, &profile)) != ZR_SUCCESS) return res;
        // CountA fills the shift table itself, so for a type that counts nothing part A's table
        // stays zeroed, while part B's is filled below in either case.
        if (part == 0) {
            if (counts) CountA(src, rect, geometry, profile, shifts);
            continue;
        }
        zrProjFillShifts(shifts, w, geometry);
        if (counts) CountB(src, rect, profile, shifts);
    }
    return ZR_SUCCESS;
}

}  // namespace

ZRResult zrProjectAlongAngle(int32_t pool, const ZRImage* image, const ZRRect* rect, int32_t angle,
                             int32_t mask, int32_t type, ZRBuf* profileA, ZRBuf* shiftA,
                             ZRBuf* profileB, ZRBuf* shiftB, int32_t parts)
{
    // With neither part requested the call succeeds before the other arguments are looked at.
    if (!(parts & 3)) return ZR_SUCCESS;
    if (!image || !image->ucpData || !RectFits(rect, image->iWidth, image->iHeight) ||
        ((parts & 1) && (!profileA || !shiftA)) || ((parts & 2) && (!profileB || !shiftB)))
        return ZR_ERR_PARAM;
    // Only the low 8 bits of mask take part in the test.
    const Source src{image->ucpData, image->iBytesPerLine, uint8_t(mask), true, type == 1};
    // The order must match the indices ProjectParts passes: 2 * part for a profile and 2 * part +
    // 1 for its shift table.
    ZRBuf* const outs[4] = {profileA, shiftA, profileB, shiftB};
    // A type other than 1 or 2 still sizes and zeroes the outputs but counts no pixels.
    return ProjectParts(src, *rect, angle, type == 1 || type == 2, parts,
                        [&](int32_t i, int32_t entries, int32_t** block) {
                            return GrowZeroed(pool, outs[i], entries, block);
                        });
}

namespace {

// The output's block, zeroed over its whole capacity.
ZRResult PlaneOutput(int32_t pool, const ZRProjOutput& out, int32_t entries, ZROwnerTag ownerTag,
                     ZROwnerTag ownTag, int32_t** block)
{
    if (out.count) *out.count = entries;
    if (!block) return ZR_SUCCESS;
    // Stands in when the output has no capacity field, because the request needs one and the
    // clearing below reads the size from it.
    int32_t scratchCapacity = 0;
    ZRStorageRequest req{pool, out.data, out.capacity ? out.capacity : &scratchCapacity, out.mode,
                         4 * uint64_t(uint32_t(entries)), ownerTag, ownTag, ZR_ERR_SMALLBUF, false};
    void* p = nullptr;
    ZRResult res = zrStorageBuffer(req, &p);
    if (res != ZR_SUCCESS) return res;
    std::memset(p, 0, size_t(*req.capacity));
    *block = static_cast<int32_t*>(p);
    return ZR_SUCCESS;
}

}  // namespace

ZRResult zrProjectPlaneAlongAngle(int32_t pool, const uint8_t* plane, int32_t bytesPerLine,
                                  int32_t /*ignored*/, const ZRRect* rect, int32_t angle, uint8_t value,
                                  int32_t type, const ZRProjOutput& profileA, const ZRProjOutput& shiftA,
                                  const ZRProjOutput& profileB, const ZRProjOutput& shiftB,
                                  int32_t parts, ZROwnerTag ownerTag)
{
    // One tag for the scratch blocks of all four outputs, so a single call at the end can release
    // them together.
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    if (!(parts & 3)) return ZR_SUCCESS;
    // A bare plane has no known height, so only the columns are truly bounded here; the caller
    // must make sure the rows down to iBottom exist.
    if (!plane || !RectFits(rect, bytesPerLine, INT32_MAX)) return ZR_ERR_PARAM;
    const Source src{plane, bytesPerLine, value, false, type == 1};
    const ZRProjOutput* outs[4] = {&profileA, &shiftA, &profileB, &shiftB};
    const ZRResult res = ProjectParts(src, *rect, angle, type == 1 || type == 2, parts,
                                      [&](int32_t i, int32_t entries, int32_t** block) {
                                          return PlaneOutput(pool, *outs[i], entries, ownerTag, ownTag, block);
                                      });
    // Reached after success and failure alike, with res handed through. The earlier returns take
    // no blocks and need no release.
    return FreeOwnerBlocks(pool, res, ownTag);
}
