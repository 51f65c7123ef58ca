// Span lists built from candidate bitmaps, pixel rows and count buffers.
#include "imagelib/toolkit/form_line_spans.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "imagelib/services/logger.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/form_line_candidates.h"

namespace {

// False means that no element could be had and nothing was written. Callers turn it into an error
// code, and the spans appended before it stay in the list.
bool Append(ZRList* list, int32_t first, int32_t last)
{
    ZRListElement* e = zrListAppend(kFlrPool, list, 2, 0, nullptr);
    if (!e) return false;
    e->iFirst = first;
    e->iLast = last;
    return true;
}

}  // namespace

ZRResult flrCopyProjection(FLRObject* object, int32_t axis)
{
    // Source and destination are chosen as a pair, so an unknown axis returns before either
    // descriptor is touched.
    ZRBuf* src;
    ZRBuf* dst;
    if (axis == 1) {
        src = &object->zr_s_ProjectToHorAxis;
        dst = &object->zr_s_CandidateProjectToHorAxis;
    } else if (axis == 2) {
        src = &object->zr_s_ProjectToVerAxis;
        dst = &object->zr_s_CandidateProjectToVerAxis;
    } else {
        return ZR_ERR_PARAM;
    }
    // The size comes from the block, not from iDataNumber, so the whole block is copied. A missing
    // block or a negative size counts as 0 bytes.
    const int32_t bytes = src->cpBuf ? std::max(0, src->iBufSize) : 0;
    // Grown by the destination's own kind: a plain block must not reach TrackedAlloc.
    if (bytes > 0) {
        const ZRResult rc = zrGrowBuf(kFlrPool, dst, uint32_t(bytes), 0, 0);
        if (rc != ZR_SUCCESS) return rc;
        std::memcpy(dst->cpBuf, src->cpBuf, size_t(bytes));
    }
    // The count is taken over even when no bytes were copied. The destination then keeps its old
    // block and contents, and only the count describes the empty source.
    dst->iDataNumber = src->iDataNumber;
    return ZR_SUCCESS;
}

ZRResult flrSetBitmapRange(ZRBuf* bitmap, int32_t iStartIndex, int32_t iEndIndex, uint8_t value)
{
    if (!bitmap) return ZR_ERR_PARAM;
    // Both ends are inclusive. An iDataNumber of 0 lifts the check against the entry count, so
    // only the block size then limits the end.
    const bool valid = bitmap->cpBuf && iStartIndex >= 0 && iStartIndex <= iEndIndex &&
                       (iEndIndex < bitmap->iDataNumber || bitmap->iDataNumber == 0) &&
                       iEndIndex < bitmap->iBufSize;  // never past the block itself
    if (!valid) {
        MDBG(1, "", "",
             "\n[%s:%d]\n zr_sp_BitmapOfCandidateLinePixLocation->zr_s_Buf.cpBuf = %d\n iStartIndex = %d\n, "
             "iEndIndex = %d\n zr_sp_BitmapOfCandidateLinePixLocation->zr_s_Buf.iDataNumber = %d\n ",
             "FLRanalysis", __LINE__, int32_t(reinterpret_cast<uintptr_t>(bitmap->cpBuf)), iStartIndex,
             iEndIndex, bitmap->iDataNumber);
        return ZR_ERR_RANGE;
    }
    // The + 1 covers the inclusive end: 3..5 writes three bytes.
    std::memset(static_cast<uint8_t*>(bitmap->cpBuf) + iStartIndex, value,
                size_t(iEndIndex - iStartIndex + 1));
    return ZR_SUCCESS;
}

// Appends to out without resetting it, so runs of several rows can be gathered in one list. step
// is the distance between neighbouring pixels of the scan, 1 along a row of bytes or the row pitch
// down a column.
ZRResult flrScanRuns(int32_t base, const uint8_t* pixels, int32_t n, int32_t step, uint8_t value,
                     int32_t mode, int32_t minimum, ZRList* out)
{
    if (mode != 1 && mode != 2) return ZR_ERR_PARAM;
    // Mode 2 inverts the comparison, so one loop serves both modes. The offset is computed in
    // ptrdiff_t, not in int32_t.
    auto matches = [&](int32_t i) { return (pixels[std::ptrdiff_t(i) * step] == value) == (mode == 1); };
    for (int32_t i = 0; i < n;) {
        if (!matches(i)) {
            ++i;
            continue;
        }
        int32_t j = i + 1;
        while (j < n && matches(j)) ++j;
        // With base 0, n 10 and minimum 3, pixels 2..4 are kept as (2, 5), since j is 5 and 3 >=
        // 3. Pixels 7..9 reach the end and are dropped, since 3 > 3 fails.
        const bool keep = j < n ? j - i >= minimum : n - i > minimum;
        if (keep && !Append(out, base + i, j < n ? base + j : base + n - 1)) return ZR_ERR_NOMEM;
        // The pixel at j has already failed the test, so the scan goes on behind it.
        i = j + 1;
    }
    return ZR_SUCCESS;
}

// Compares every pair and appends to out without a reset, in the order of a and then of b. Ends
// are inclusive, so (2, 6) and (6, 9) share the one-position span (6, 6).
ZRResult flrIntersectSpans(const ZRList* a, const ZRList* b, ZRList* out)
{
    for (const ZRListElement* x = a->head; x; x = x->next)
        for (const ZRListElement* y = b->head; y; y = y->next)
            if (x->iLast >= y->iFirst && y->iLast >= x->iFirst &&
                !Append(out, std::max(x->iFirst, y->iFirst), std::min(x->iLast, y->iLast)))
                return ZR_ERR_NOMEM;
    return ZR_SUCCESS;
}

ZRResult flrSpansFromZeroCounts(ZRList* list, int32_t base, const ZRBuf* count)
{
    zrListReset(list);
    const auto* c = static_cast<const int16_t*>(count->cpBuf);
    // A missing block counts as no entries, which leaves the list empty and still succeeds.
    const int32_t n = c ? count->iDataNumber : 0;
    for (int32_t i = 0; i < n;) {
        if (c[i] != 0) {
            ++i;
            continue;
        }
        // k stops on the last zero of the stretch. Counts 0 0 5 0 with base 10 give (10, 11) and
        // (13, 13).
        int32_t k = i;
        while (k + 1 < n && c[k + 1] == 0) ++k;
        if (!Append(list, base + i, base + k)) return ZR_ERR_NOMEM;
        i = k + 1;
    }
    return ZR_SUCCESS;
}

ZRResult flrLineSpansAndGaps(const FLRObject* object, const int32_t box[4], ZRList* lines,
                             ZRList* gaps, int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    zrListReset(lines);
    zrListReset(gaps);
    // Horizontal lines show up as peaks in the per-row projection, so axis 1 uses the count and
    // bitmap of the vertical axis, and axis 2 those of the horizontal one.
    const int32_t count = axis == 1 ? object->iNumOfCandidateLines_ProjectToVerAxis
                                    : object->iNumOfCandidateLines_ProjectToHorAxis;
    // No candidates is an error for axis 1 but a success with two empty lists for axis 2.
    if (count == 0) return axis == 1 ? ZR_ERR_EMPTY : ZR_SUCCESS;
    // A list that never got past its embedded room can only fail for want of an init.
    auto failed = [](const ZRList* l) { return l->count < kZrListEmbedded ? ZR_ERR_ZERO : ZR_ERR_NOMEM; };
    const int32_t bitmapAxis = axis == 1 ? 2 : 1;
    int32_t from = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t first, last;
        flrNextCandidateLine(object, from, &first, &last, bitmapAxis);
        if (first < 0) break;  // fewer runs than counted: stop at the bitmap's end
        if (!Append(lines, first, last)) return failed(lines);
        // The next search starts behind this run, so the spans come out in ascending order, which
        // the gap loop below relies on.
        from = last + 1;
    }
    if (!lines->head) return ZR_SUCCESS;
    const int32_t lo = axis == 1 ? box[2] : box[0];
    const int32_t hi = axis == 1 ? box[3] : box[1];
    // The spans are already in lines when this returns, while gaps is still empty.
    if (axis == 1 && (lines->head->iFirst > hi || lines->tail->iLast < lo)) return ZR_ERR_RANGE;
    // The gaps fill what the lines leave of the box. Rows 0..99 with lines (10, 12) and (40, 41)
    // give (0, 9), (13, 39) and (42, 99). A line touching a box edge leaves no gap there.
    if (lines->head->iFirst > lo && !Append(gaps, lo, lines->head->iFirst - 1)) return failed(gaps);
    for (const ZRListElement* e = lines->head; e->next; e = e->next)
        if (!Append(gaps, e->iLast + 1, e->next->iFirst - 1)) return failed(gaps);
    if (lines->tail->iLast < hi && !Append(gaps, lines->tail->iLast + 1, hi)) return failed(gaps);
    return ZR_SUCCESS;
}
