// Label projection with edge counts.
#include "imagelib/toolkit/form_line_edge_projection.h"

#include <cstring>
#include <initializer_list>

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/form_line_records.h"
#include "imagelib/toolkit/projection_binning.h"

namespace {

// Counts, per bin of a slanted projection, the pixels of one label and separately the line pixels
// that touch it. flrProjectWithEdges checks its arguments, then for each requested part has
// Prepare size and clear the three buffers, fills the shift table and makes one pass over the box.
// IsLine and TouchesLabel decide which of the other pixels go to the edge counts.
bool IsLine(uint8_t v) { return v == 32 || v == 64; }

// A line pixel with a 4-neighbour of the label inside the image.
bool TouchesLabel(const ZRImage& img, int32_t x, int32_t y, uint8_t label)
{
    const uint8_t* p = img.ucpData + int64_t(y) * img.iBytesPerLine + x;
    // Each bounds test comes before its read, so border pixels never look outside the image.
    // Neighbours outside the box still count.
    return (x > 0 && p[-1] == label) || (x + 1 < img.iWidth && p[1] == label) ||
           (y > 0 && p[-img.iBytesPerLine] == label) ||
           (y + 1 < img.iHeight && p[img.iBytesPerLine] == label);
}

// Entries are 4 bytes wide; otherKind is the result handed back for a buffer of another storage
// kind.
ZRResult Grow(ZRBuf* buf, int32_t entries, ZRResult otherKind)
{
    buf->iDataNumber = entries;
    return zrGrowBuf(kFlrPool, buf, 4 * uint64_t(uint32_t(entries)), 0, otherKind);
}

struct PartBufs {
    ZRBuf *profile, *shift, *edges;
};

ZRResult Prepare(const PartBufs& b, int32_t length, int32_t shiftCount)
{
    ZRResult res;
    if ((res = Grow(b.shift, shiftCount, ZR_ERR_RANGE)) != ZR_SUCCESS) return res;
    if ((res = Grow(b.profile, length, ZR_ERR_RANGE)) != ZR_SUCCESS) return res;
    if ((res = Grow(b.edges, length, 0)) != ZR_SUCCESS) return res;
    // Clears the whole buffer, not just the entries in use, because the bins are only ever
    // incremented and a reused buffer would add its old counts.
    for (ZRBuf* buf : {b.shift, b.profile, b.edges}) std::memset(buf->cpBuf, 0, size_t(buf->iBufSize));
    return ZR_SUCCESS;
}

}  // namespace

ZRResult flrProjectWithEdges(const ZRImage* image, const ZRRect* box, int32_t angle, uint8_t label,
                             ZRBuf* profileA, ZRBuf* shiftA, ZRBuf* edgesA, ZRBuf* profileB,
                             ZRBuf* shiftB, ZRBuf* edgesB, int32_t parts)
{
    if ((parts & 1) && (!profileA || !shiftA || !edgesA)) return ZR_ERR_PARAM;
    if ((parts & 2) && (!profileB || !shiftB || !edgesB)) return ZR_ERR_PARAM;
    // With neither part requested the call succeeds before image and box are looked at.
    if (!(parts & 3)) return ZR_SUCCESS;
    // Box edges are inclusive, so iRight may be at most iWidth - 1.
    if (!image || !image->ucpData || !box || box->iLeft < 0 || box->iTop < 0 || box->iLeft > box->iRight ||
        box->iTop > box->iBottom || box->iRight >= image->iWidth || box->iBottom >= image->iHeight)
        return ZR_ERR_PARAM;
    const ZRRect& r = *box;
    const int32_t w = r.iRight - r.iLeft + 1, h = r.iBottom - r.iTop + 1;
    const ZRProjDirections d = zrProjDirections(angle);
    const PartBufs bufs[2] = {{profileA, shiftA, edgesA}, {profileB, shiftB, edgesB}};
    for (int32_t part = 0; part < 2; ++part) {
        if (!(parts & (1 << part))) continue;
        const bool isA = part == 0;
        // Part A shifts whole rows and needs h shift entries; part B shifts columns and needs w.
        const ZRProjBinning geometry = isA ? zrProjBinningA(d.a, w, h) : zrProjBinningB(d.b, w, h);
        const ZRResult res = Prepare(bufs[part], geometry.length, isA ? h : w);
        // A failure in part B leaves the finished results of part A in their buffers.
        if (res != ZR_SUCCESS) return res;
        int32_t* shifts = static_cast<int32_t*>(bufs[part].shift->cpBuf);
        int32_t* profile = static_cast<int32_t*>(bufs[part].profile->cpBuf);
        int32_t* edges = static_cast<int32_t*>(bufs[part].edges->cpBuf);
        zrProjFillShifts(shifts, isA ? h : w, geometry);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = image->ucpData + int64_t(r.iTop + y) * image->iBytesPerLine + r.iLeft;
            for (int32_t x = 0; x < w; ++x) {
                const int32_t bin = isA ? x + shifts[y] : y + shifts[x];
                // The label test comes first: when label is itself 32 or 64, its pixels go to the
                // profile and never to the edges.
                if (row[x] == label)
                    ++profile[bin];
                else if (IsLine(row[x]) && TouchesLabel(*image, r.iLeft + x, r.iTop + y, label))
                    ++edges[bin];
            }
        }
    }
    return ZR_SUCCESS;
}
