// Clear-span labelling of parallel candidate lines.
#include "imagelib/toolkit/form_line_clear_spans.h"

#include <algorithm>

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/form_line_segment_lists.h"
#include "imagelib/toolkit/form_line_spans.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// A pixel of the copy at (position along the cross direction, line coordinate): axis 1
// positions are columns and line coordinates rows.
struct Copy {
    const ZRImage* image;
    int32_t axis;
    bool Inside(int32_t along, int32_t line) const
    {
        const int32_t x = axis == 1 ? along : line, y = axis == 1 ? line : along;
        return x >= 0 && y >= 0 && x < image->iWidth && y < image->iHeight;
    }
    // Reads without a range check, so Inside must be asked first.
    uint8_t At(int32_t along, int32_t line) const
    {
        const int32_t x = axis == 1 ? along : line, y = axis == 1 ? line : along;
        return image->ucpData[int64_t(y) * image->iBytesPerLine + x];
    }
};

// Looks for runs along a single row (axis 1) or column (axis 2) at q, within the box. A q off the
// image adds nothing to out.
void ScanAt(const ZRImage* copy, const ZRRect* box, int32_t q, uint8_t label, int32_t minimum, int32_t axis,
            ZRList* out)
{
    const bool rows = axis == 1;
    if (q < 0 || q >= (rows ? copy->iHeight : copy->iWidth)) return;
    const int32_t from = rows ? box->iLeft : box->iTop, to = rows ? box->iRight : box->iBottom;
    const uint8_t* start = rows ? copy->ucpData + int64_t(q) * copy->iBytesPerLine + from
                                : copy->ucpData + int64_t(from) * copy->iBytesPerLine + q;
    // The step between neighbouring pixels is one byte along a row and a whole line of bytes down
    // a column.
    flrScanRuns(from, start, to - from + 1, rows ? 1 : copy->iBytesPerLine, label, 2, minimum, out);
}

bool Clipped(const ZRBuf* t, int32_t i) { return i < 0 || i >= t->iDataNumber; }
// Reads the table unchecked, so the index must have passed Clipped.
int32_t Shift(const ZRBuf* t, int32_t i) { return static_cast<const int32_t*>(t->cpBuf)[i]; }

// Labels the page pixels of one clear span; returns how many.
int32_t LabelSpan(ZRImage* page, const FLRObject* o, const ZRRect* box, const ZRBuf* t1, const ZRBuf* t2,
                  const ZRListElement* s, uint8_t label, uint8_t value, int32_t axis)
{
    // The mapped box on the page can take in pixels that do not belong to the span. Each pixel is
    // therefore carried back into the copy's coordinates and tested there before it is changed.
    const bool rows = axis == 1;
    const int32_t inCopy[4] = {rows ? s->iFirst : box->iLeft, rows ? box->iTop : s->iFirst,
                               rows ? s->iLast : box->iRight, rows ? box->iBottom : s->iLast};
    int32_t p[4];
    if (flrMapBoxToPage(o, page, inCopy, p, t1, t2, axis) != ZR_SUCCESS) return 0;
    int32_t labelled = 0;
    for (int32_t y = p[1]; y <= p[3]; ++y) {
        uint8_t* row = page->ucpData + int64_t(y) * page->iBytesPerLine;
        for (int32_t x = p[0]; x < p[2]; ++x) {
            if (!(row[x] & label)) continue;
            const int32_t i1 = rows ? x - o->iLeft : y - o->iTop;
            if (Clipped(t1, i1)) continue;
            // First of two shears: for axis 1 the row moves by the entry for the pixel's column.
            // The moved row then selects the entry that shifts the column.
            const int32_t first = rows ? y - o->iTop + Shift(t1, i1) : x - o->iLeft + Shift(t1, i1);
            // The moved coordinate has to lie in the box and have an entry in the second table
            // before that table is read.
            if (first < (rows ? box->iTop : box->iLeft) || first > (rows ? box->iBottom : box->iRight) ||
                Clipped(t2, first))
                continue;
            const int32_t second = (rows ? x - o->iLeft : y - o->iTop) + Shift(t2, first);
            if (second < s->iFirst || second > s->iLast) continue;
            // The whole byte is replaced, so the label bits that selected the pixel go unless
            // value has them too.
            row[x] = value;
            ++labelled;
        }
    }
    return labelled;
}

}  // namespace

// Picks two scan positions between the lines, or beside a single one, and collects the runs at
// each in its own list. The caller then intersects the two lists.
ZRResult flrScanCellGaps(const ZRImage* copy, const ZRRect* box, const ZRList* lines, uint8_t label,
                         const FLRParam* param, const FLRLineRequest* request, int32_t axis, ZRList* s1, ZRList* s2)
{
    const int32_t k = lines->count;
    if (k == 0 || !lines->head) return ZR_ERR_EMPTY;
    if (axis != 1 && axis != 2) return ZR_SUCCESS;
    const int32_t lo = axis == 1 ? box->iTop : box->iLeft, hi = axis == 1 ? box->iBottom : box->iRight;
    // The first four lines at most are used, and count must agree with the list because the
    // branches below follow these pointers without a test.
    const ZRListElement* l[4] = {lines->head, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4 && l[i - 1]; ++i) l[i] = l[i - 1]->next;
    int32_t q1, q2;
    auto firstGap = [&] {
        // The positions lie at the thirds of the gap: lines ending at 100 and starting at 130 give
        // 110 and 120.
        q1 = (2 * l[0]->iLast + l[1]->iFirst) / 3;
        q2 = (l[0]->iLast + 2 * l[1]->iFirst) / 3;
    };
    auto twoGaps = [&] {
        q1 = (2 * l[0]->iLast + l[1]->iFirst) / 3;
        q2 = (l[1]->iLast + 2 * l[2]->iFirst) / 3;
    };
    if (k == 1) {
        // A single line is scanned on its roomier side. In a box 0..90 with a line at 20..22 the
        // positions are 44 and 67.
        if (hi - l[0]->iLast > l[0]->iFirst - lo) {
            q1 = (hi + 2 * l[0]->iLast) / 3;
            q2 = (2 * hi + l[0]->iLast) / 3;
        } else {
            q1 = (l[0]->iFirst + 2 * lo) / 3;
            q2 = (2 * l[0]->iFirst + lo) / 3;
        }
    } else if (k == 2 || k >= 5) {
        firstGap();
    } else if (k == 3) {
        twoGaps();
    } else {
        const int32_t d0 = l[1]->iFirst - l[0]->iLast, d1 = l[2]->iFirst - l[1]->iLast,
                      d2 = l[3]->iFirst - l[2]->iLast;
        // With four lines the strictly smallest gap decides. If two tie for smallest, as in 10,
        // 10, 30, nothing is scanned and both lists stay as they were.
        if (d1 < d0 && d1 < d2) twoGaps();
        else if ((d0 < d1 && d0 < d2) || (d2 < d0 && d2 < d1)) firstGap();
        else return ZR_SUCCESS;
    }
    const int32_t minimum = std::max(param->iMinLineSpan, request->iMinLinePixels);
    ScanAt(copy, box, q1, label, minimum, axis, s1);
    ScanAt(copy, box, q2, label, minimum, axis, s2);
    return ZR_SUCCESS;
}

// Copies to out the candidates that all lines cross with enough masked pixels. With no lines
// nothing can reject a candidate, so all of them are kept.
ZRResult flrKeepCrossedGaps(const ZRImage* copy, uint8_t mask, const ZRList* candidates, const ZRList* lines,
                            ZRList* out, int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    const Copy px{copy, axis};
    int32_t partial = 0;  // over the whole call, as the rule has it
    for (const ZRListElement* g = candidates->head; g; g = g->next) {
        const int32_t w = g->iLast - g->iFirst + 1;
        // A candidate 50 wide needs 40 pixels for a full row and 20 for a partial one; at 20 wide
        // the limits are 12 and 8. Up to a width of 8 the limit is 0 or less, so every row counts
        // as full.
        const int32_t full = std::min(w - 8, 8 * w / 10), part = std::min(w - 8, 4 * w / 10);
        bool crossed = true;
        for (const ZRListElement* line = lines->head; line && crossed; line = line->next) {
            int32_t fullRows = 0;
            for (int32_t y = line->iFirst; y <= line->iLast; ++y) {
                int32_t c = 0;
                for (int32_t x = g->iFirst; x <= g->iLast; ++x)
                    if (px.Inside(x, y) && (px.At(x, y) & mask)) ++c;
                if (c >= full) ++fullRows;
                else if (c >= part) ++partial;
            }
            const int32_t half = (line->iLast - line->iFirst + 1) / 2;
            // Half the line's thickness in full rows is enough. Partial rows can fill up the
            // number, but only if there is at least one full row. A line one row thick has half 0
            // and passes.
            crossed = !(fullRows < half && (fullRows == 0 || fullRows + partial < half));
        }
        if (!crossed) continue;
        ZRResult rc = ZR_SUCCESS;
        ZRListElement* e = zrListAppend(kFlrPool, out, 2, 0, &rc);
        if (!e) return ZR_ERR_NOMEM;
        e->iFirst = g->iFirst;
        e->iLast = g->iLast;
    }
    return ZR_SUCCESS;
}

// Cuts the spans in cross down gap by gap, so each gap starts from what the one before it left.
ZRResult flrNarrowClearSpans(const ZRImage* copy, const ZRRect* box, const ZRList* gaps, ZRList* cross,
                             ZRBuf* counts, uint8_t label, int32_t axis)
{
    if (!cross->head) return ZR_ERR_EMPTY;
    const bool rows = axis == 1;
    const int32_t base = rows ? box->iLeft : box->iTop;
    const int32_t width = (rows ? box->iRight : box->iBottom) - base + 1;
    if (width <= 0) return ZR_ERR_PARAM;
    if (counts->iStorageKind != ZR_STORAGE_TRACKED && counts->iStorageKind != ZR_STORAGE_PLAIN) return ZR_ERR_RANGE;
    // The counters are 16 bits wide, hence two bytes for each position across the box.
    ZRResult rc = zrGrowBuf(kFlrPool, counts, 2 * uint64_t(uint32_t(width)), 0, ZR_ERR_RANGE);
    if (rc != ZR_SUCCESS) return rc;
    const Copy px{copy, axis};
    auto* c = static_cast<int16_t*>(counts->cpBuf);
    for (const ZRListElement* g = gaps->head; g; g = g->next) {
        counts->iDataNumber = width;
        // -1 marks positions outside the current spans and 0 those inside. Labelled pixels then
        // raise the latter, so a position still at 0 is clear through this gap.
        std::fill(c, c + width, int16_t(-1));
        for (const ZRListElement* s = cross->head; s; s = s->next)
            for (int32_t x = std::max(s->iFirst, base); x <= std::min(s->iLast, base + width - 1); ++x) c[x - base] = 0;
        // The first and last line of the gap are left out: 10..20 is counted over 11..19, and a
        // gap of two lines or fewer blocks nothing.
        for (int32_t y = g->iFirst + 1; y < g->iLast; ++y)
            for (const ZRListElement* s = cross->head; s; s = s->next)
                for (int32_t x = std::max(s->iFirst, base); x <= std::min(s->iLast, base + width - 1); ++x)
                    if (px.Inside(x, y) && px.At(x, y) == label) ++c[x - base];
        rc = flrSpansFromZeroCounts(cross, base, counts);
        if (rc != ZR_SUCCESS) return rc;
    }
    return ZR_SUCCESS;
}

ZRResult flrLabelClearSpans(ZRImage* page, FLRObject* object, const ZRImage* copy, const ZRRect* box,
                            const ZRBuf* t1, const ZRBuf* t2, const FLRSegmentStore* store, const FLRParam* param,
                            const FLRLineRequest* request, uint8_t label, ZRList* lines, ZRList* gaps, int32_t axis)
{
    // The lists and the counter buffer share this tag, so one FreeOwnerBlocks call on each way out
    // releases them together.
    const ZROwnerTag tag = ZR_OWN_TAG();
    ZRList s1, s2, s3;
    for (ZRList* l : {&s1, &s2, &s3}) zrListInit(l, tag, ZR_STORAGE_TRACKED);
    ZRBuf counts{};
    zrBufSetOwner(&counts, tag, ZR_STORAGE_TRACKED);
    // The order here is left, right, top, bottom, unlike the left, top, right, bottom used for
    // mapping in LabelSpan.
    const int32_t spanBox[4] = {box->iLeft, box->iRight, box->iTop, box->iBottom};
    ZRResult rc = flrLineSpansAndGaps(object, spanBox, lines, gaps, axis);
    if (rc != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, rc, tag);
    // Must follow flrLineSpansAndGaps, which supplies the lines. If no position is scanned, s1 and
    // s2 stay empty.
    flrScanCellGaps(copy, box, lines, label, param, request, axis, &s1, &s2);
    // s3 holds what the two scans have in common.
    if (flrIntersectSpans(&s1, &s2, &s3) == ZR_ERR_NOMEM) return FreeOwnerBlocks(kFlrPool, ZR_ERR_NOMEM, tag);
    // s1 is emptied and used again for the candidates that pass the crossing test, and s2 likewise
    // for their overlap with s3.
    zrListReset(&s1);
    flrKeepCrossedGaps(copy, label, &s3, lines, &s1, axis);
    zrListReset(&s2);
    if (flrIntersectSpans(&s3, &s1, &s2) == ZR_ERR_NOMEM) return FreeOwnerBlocks(kFlrPool, ZR_ERR_NOMEM, tag);
    flrNarrowClearSpans(copy, box, gaps, &s2, &counts, label, axis);
    for (const ZRListElement* s = s2.head; s; s = s->next) {
        // For axis 2 the value stays 0, so the labelled pixels of the span are cleared. For axis 1
        // flrLineLabelDecision sets it, and a span it does not accept is left alone.
        uint8_t value = 0;
        if (axis == 1 && flrLineLabelDecision(s, &s2, store->iAngle, param, request, 1, &value) != ZR_SUCCESS)
            continue;
        // The object's line pixel count grows by the pixels actually changed, not by the area of
        // the span.
        object->iNumOfLinePixels += LabelSpan(page, object, box, t1, t2, s, label, value, axis);
    }
    return FreeOwnerBlocks(kFlrPool, ZR_SUCCESS, tag);
}
