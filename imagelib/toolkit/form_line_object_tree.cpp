// Shared decision steps of the form-line object analyses.
#include "imagelib/toolkit/form_line_object_tree.h"

#include <cmath>
#include <initializer_list>

#include "imagelib/toolkit/form_line_band_labelling.h"
#include "imagelib/toolkit/form_line_band_runs.h"
#include "imagelib/toolkit/form_line_candidate_tests.h"
#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/form_line_edge_points.h"
#include "imagelib/toolkit/form_line_spans.h"
#include "imagelib/toolkit/geometry_helpers.h"
#include "imagelib/toolkit/shear.h"

// Maps an axis number to one set of an object's fields, so the steps below can treat columns and
// rows alike. Marking fills a bitmap of candidate bins, counting stores the number of runs in it,
// and later walks use both, so the two have to change together. Pruning drops weak runs, and the
// cross-band stage marks its axis afresh and measures each run found. The edge-fit test works on
// the image instead and needs no projection.
FLRAxisData flrAxisData(FLRObject* o, int32_t axis)
{
    if (axis == 1)
        return {&o->zr_s_ProjectToHorAxis, &o->zr_s_CandidateProjectToHorAxis,
                &o->zr_s_BitmapOfCandidateLinePixLocation_Hor, &o->zr_s_ShiftHorAxis,
                &o->iNumOfCandidateLines_ProjectToHorAxis, &o->iMaxGap_Hor, &o->iExtent_Hor};
    return {&o->zr_s_ProjectToVerAxis, &o->zr_s_CandidateProjectToVerAxis,
            &o->zr_s_BitmapOfCandidateLinePixLocation_Ver, &o->zr_s_ShiftVerAxis,
            &o->iNumOfCandidateLines_ProjectToVerAxis, &o->iMaxGap_Ver, &o->iExtent_Ver};
}

// At 300 dpi this gives t10 = 118, t4 = 47, t40 = 470, r1 = 12 and w16 = 19. t40 is built from the
// rounded t4, so it differs slightly from 40 mm rounded directly, which would be 472.
FLRLengths flrLengths(uint16_t dpi)
{
    const int32_t t4 = int32_t(dpi * 4 / 25.4 + 0.5);
    return {int32_t(dpi * 10 / 25.4 + 0.5), t4, 10 * t4, int32_t(dpi / 25.4) + 1, int32_t(1.6 * dpi / 25.4) + 1};
}

namespace {

// Coefficients of the line a x + b y + c = 0 and the score of its fit.
struct Fit {
    double a = 0, b = 0, c = 0;
    int64_t score = 0;  // a failed fit decides nothing
};

Fit FitSide(const ZRImage* image, const FLRObject* o, uint8_t label, int32_t side, int32_t type)
{
    ZRPoint pts[16];
    int32_t n = 0;
    flrSampleEdgePoints(image->ucpData, image->iWidth, image->iHeight, image->usXResolution, o->iLeft, o->iRight,
                        o->iTop, o->iBottom, label, 16, pts, int32_t(sizeof(pts)), &n, side);
    Fit f;
    // A score of 0 falls below the callers' limit of 80, so a failed fit needs no separate error
    // path.
    if (zrFitLine(pts, n, &f.a, &f.b, &f.c, type, &f.score) != ZR_SUCCESS) f.score = 0;
    return f;
}

// Both edges of a side pair fitted well and less than t apart at both ends.
bool EdgesClose(const ZRImage* image, const FLRObject* o, uint8_t label, bool rows, int32_t t)
{
    const int32_t type = rows ? 2 : 1;
    const Fit f1 = FitSide(image, o, label, rows ? 2 : 8, type);
    // A poor first edge settles the answer, which spares sampling and fitting the second.
    if (f1.score <= 79) return false;
    const Fit f2 = FitSide(image, o, label, rows ? 1 : 4, type);
    if (f2.score <= 79) return false;
    // rows: y = -(a x + c) / b; columns: x = -(b y + c) / a.
    const double d1 = rows ? f1.b : f1.a, d2 = rows ? f2.b : f2.a;
    // With a zero divisor the edge cannot be written as a position along the measured direction.
    if (d1 == 0 || d2 == 0) return false;
    for (int32_t at : {rows ? o->iLeft : o->iTop, rows ? o->iRight : o->iBottom}) {
        // Both values lack the minus sign of the formula, which cancels in their difference. With
        // a = 0 and b = 1, c of -100 and -108 give -100 and -108, so the edges are 8 apart.
        const double v1 = ((rows ? f1.a : f1.b) * at + f1.c) / d1, v2 = ((rows ? f2.a : f2.b) * at + f2.c) / d2;
        // Written as a negated comparison so that a NaN also counts as not close.
        if (!(std::fabs(v2 - v1) < t)) return false;
    }
    return true;
}

}  // namespace

// Rows take precedence: when mh is below t and the top and bottom edges do not fit, the answer is
// 0 even if mv is below t too.
int32_t flrFittedEdgeDirection(const ZRImage* image, const FLRObject* o, uint8_t label, int32_t mh, int32_t mv,
                               int32_t t)
{
    if (mh < t) return EdgesClose(image, o, label, true, t) ? 1 : 0;
    if (mv < t) return EdgesClose(image, o, label, false, t) ? 2 : 0;
    return 0;
}

ZRResult flrPruneCandidates(const ZRImage* image, FLRObject* object, int32_t angle, uint8_t label, int32_t axis,
                            const FLRParam* param)
{
    const FLRAxisData d = flrAxisData(object, axis);
    // The number of walks is fixed beforehand because the count itself shrinks as candidates are
    // dropped.
    const int32_t walks = *d.count;
    int32_t from = 0;
    for (int32_t k = 0; k < walks; ++k) {
        int32_t run[2];
        if (flrNextCandidateLine(object, from, &run[0], &run[1], axis) != ZR_SUCCESS || run[0] < 0) break;
        // The search moves past the run before it may be cleared, so clearing never disturbs the
        // rest of the walk.
        from = run[1] + 1;
        if (flrCandidateContinuity(image, object, run, angle, label, d.shift, axis, param)) continue;
        // The run's bins and the count are reduced together; otherwise later walks would expect
        // more runs than the bitmap holds.
        const ZRResult rc = flrSetBitmapRange(d.bitmap, run[0], run[1], 0);
        if (rc != ZR_SUCCESS) return rc;
        --*d.count;
    }
    return ZR_SUCCESS;
}

void flrMarkBothAxes(FLRObject* object, int32_t mhc, int32_t mvc, const FLRLengths& l)
{
    // The bar follows the peak only above t40. At 300 dpi a peak of 600 gives 60, hence thresholds
    // of 54 for columns and 48 for rows; a peak of 400 falls back to 47, hence 42 and 37.
    const int32_t h = mhc > l.t40 ? mhc / 10 : l.t4, v = mvc > l.t40 ? mvc / 10 : l.t4;
    flrMarkCandidateBins(&object->zr_s_CandidateProjectToHorAxis, &object->zr_s_BitmapOfCandidateLinePixLocation_Hor,
                         h * 9 / 10, 1, 1);
    flrMarkCandidateBins(&object->zr_s_CandidateProjectToVerAxis, &object->zr_s_BitmapOfCandidateLinePixLocation_Ver,
                         v * 8 / 10, 1, 1);
    flrCountCandidateLines(object, 2);
    flrCountCandidateLines(object, 1);
}

// Needed before the first flrStraighten. Images, tables and lists are all tracked under tag, so
// they can be released together with it. Running it on a filled struct would drop the pointers to
// its blocks.
void flrStraightenedInit(FLRStraightened* s, ZROwnerTag tag)
{
    *s = FLRStraightened{};
    zrImageSetOwner(&s->first, tag, ZR_STORAGE_TRACKED);
    zrImageSetOwner(&s->second, tag, ZR_STORAGE_TRACKED);
    zrBufSetOwner(&s->shift1, tag, ZR_STORAGE_TRACKED);
    zrBufSetOwner(&s->shift2, tag, ZR_STORAGE_TRACKED);
    zrListInit(&s->lines, tag, ZR_STORAGE_TRACKED);
    zrListInit(&s->gaps, tag, ZR_STORAGE_TRACKED);
}

ZRResult flrStraighten(const ZRImage* image, const FLRObject* o, int32_t angle, uint8_t label, int32_t axis,
                       FLRStraightened* s)
{
    const ZRRect box{o->iLeft, o->iRight, o->iTop, o->iBottom};
    zrShearAlongAngle(kFlrPool, image, &box, angle, &s->first, &s->shift1, 128);
    // An empty box, right below left, stands until the label is looked for in the second image. If
    // a shear yields no image, the span step receives this box.
    s->box = ZRRect{0, -1, 0, -1};
    if (s->first.ucpData && s->first.iWidth > 0 && s->first.iHeight > 0) {
        const ZRRect whole{0, s->first.iWidth - 1, 0, s->first.iHeight - 1};
        // The second shear takes the first one's output as its source and runs at a right angle to
        // it, so the box found afterwards is in the second image's coordinates.
        zrShearAlongAngle(kFlrPool, &s->first, &whole, angle + 90000, &s->second, &s->shift2, 128);
        if (s->second.ucpData) {
            const ZRRect all{0, s->second.iWidth - 1, 0, s->second.iHeight - 1};
            zrValueBoundingBox(&s->second, &all, &s->box, label, 1);
        }
    }
    const int32_t spanBox[4] = {s->box.iLeft, s->box.iRight, s->box.iTop, s->box.iBottom};
    return flrLineSpansAndGaps(o, spanBox, &s->lines, &s->gaps, axis);
}

ZRResult flrAnalyseCrossBands(ZRImage* image, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                              const FLRLineRequest* request, uint8_t label, int32_t axis, int32_t threshold,
                              int32_t lineDirection)
{
    const FLRAxisData d = flrAxisData(object, axis);
    // Uses the raw projection, not the filtered copy. This overwrites the candidate marks the axis
    // had before.
    flrMarkCandidateBins(d.projection, d.bitmap, threshold, 1, 1);
    flrCountCandidateLines(object, axis);
    // The pass stays at 2 after the return, so a caller going on with another angle has to set it
    // again.
    store->wPass = 2;
    const int32_t count = *d.count;
    int32_t from = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t first, last;
        if (flrNextCandidateLine(object, from, &first, &last, axis) != ZR_SUCCESS || first < 0) break;
        from = last + 1;
        const ZRResult rc = flrMeasureBandRuns(image, object, store, param, first, last, label, lineDirection);
        if (rc != ZR_SUCCESS) return rc;
        // A band without usable thickness ranges is passed over, and the remaining candidates are
        // still measured.
        if (flrThicknessRanges(image->usXResolution, store, param) != ZR_SUCCESS) continue;
        flrClassifyPositions(object, store, param, lineDirection);
        const ZRResult segmented = flrSegmentCandidateBand(image, object, store, param, request, label, lineDirection);
        // Only running out of memory ends the walk here; another segmentation error affects just
        // this band.
        if (segmented == ZR_ERR_NOMEM) return segmented;
    }
    return ZR_SUCCESS;
}
