// Whole-object analysis at the alternative skew angles.
#include "imagelib/toolkit/form_line_whole_object.h"

#include <algorithm>

#include "imagelib/services/logger.h"
#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/form_line_band_difference.h"
#include "imagelib/toolkit/form_line_band_labelling.h"
#include "imagelib/toolkit/form_line_candidate_tests.h"
#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/form_line_clear_spans.h"
#include "imagelib/toolkit/form_line_object_steps.h"
#include "imagelib/toolkit/form_line_object_tree.h"
#include "imagelib/toolkit/form_line_segment_lists.h"
#include "imagelib/toolkit/form_line_thin_line.h"
#include "imagelib/toolkit/geometry_helpers.h"
#include "imagelib/toolkit/projection.h"
#include "imagelib/toolkit/tracked_memory.h"

ZRResult flrRepaintObject(ZRImage* image, FLRObject* object, int32_t x, int32_t y, uint8_t value, FLRWorkBufs* bufs)
{
    // The object is passed as a ZRComponent, so the leading fields of FLRObject must keep the
    // layout of that type.
    return zrFillValueComponent(kFlrPool, image, x, y, value, reinterpret_cast<ZRComponent*>(object),
                                &bufs->zr_s_SeedsA, &bufs->zr_s_SeedsB);
}

ZRResult flrAnalyseAsThinLine(ZRImage* image, FLRSegmentStore* store, FLRParam* param, int32_t x, int32_t y,
                              FLRObject* object, uint8_t label, FLRLineList* list, FLRWorkBufs* bufs,
                              int32_t direction, const FLRLineRequest* request)
{
    // The kind is set before the analysis and stays set if it fails. At a later angle ThinEnough
    // uses it to pick the extent it tests.
    object->iObjectKind = direction;
    const ZRResult rc =
        flrAnalyseThinLineObject(image, store, param, x, y, object, label, list, bufs, direction, request);
    if (rc != ZR_SUCCESS) return rc;
    // When every pixel was labelled there is nothing left to repaint, so the pass over the box is
    // skipped.
    if (object->iNumOfLinePixels >= object->iPixelCount) return ZR_SUCCESS;
    const ZRRect box{object->iLeft, object->iRight, object->iTop, object->iBottom};
    return flrRelabelBox(image, &box, label, 16);
}

namespace {

// What one angle ended with: go on to the next angle, or return.
enum class Outcome { Next, Done };

// Holds what the steps share while one object is tried at angle after angle. Each step returns an
// Outcome. A failure that must reach the caller is stored in error together with Done, while a
// failure answered with Next leaves error alone and is dropped. The object itself carries results
// from one angle to the next, among them its kind, smallest side and line pixel count.
struct Whole {
    ZRImage* image;
    FLRSegmentStore* store;
    FLRParam* param;
    int32_t x, y;
    FLRObject* o;
    uint8_t label;
    FLRLineList* list;
    const FLRLineRequest* request;
    FLRWorkBufs* bufs;
    // Length limits derived once from the horizontal resolution, and the same at every angle.
    FLRLengths lengths;
    // Points to the one straightened copy and pair of span lists that every angle reuses, so stale
    // spans have to be reset before a refill.
    FLRStraightened* s;
    ZRResult error = ZR_SUCCESS;

    // Any labelled line pixel settles the object. Without one the next angle gets its turn.
    Outcome Finish() const { return o->iNumOfLinePixels ? Outcome::Done : Outcome::Next; }

    // The thickness filter: false skips the angle.
    bool ThinEnough() const
    {
        // With a smallest side of 12 and a margin of 3, a thickness of 15 passes and 16 does not.
        // A thickness of 9 lowers the side to 9, so later angles are held to 12.
        const int32_t limit = o->iMinSide + param->iThicknessMargin;
        switch (o->iObjectKind) {
        case 1:
        case 2: {
            // A horizontal line is as thick as its vertical extent, a vertical one as its
            // horizontal extent.
            const int32_t t = o->iObjectKind == 1 ? o->iExtent_Ver : o->iExtent_Hor;
            if (t > limit) return false;
            o->iMinSide = std::min(o->iMinSide, t);
            return true;
        }
        case 32:
            // The object is rejected only when both extents exceed the limit, since one thin side
            // is enough to go on.
            if (o->iExtent_Hor > limit && o->iExtent_Ver > limit) return false;
            o->iMinSide = std::min({o->iMinSide, o->iExtent_Hor, o->iExtent_Ver});
            return true;
        default:
            return true;
        }
    }

    // A wide (axisA 2) or tall (axisA 1) band.
    Outcome Band(int32_t angle, int32_t axisA, int32_t threshold)
    {
        // The lines run along the other axis: a wide band is searched on the vertical axis for
        // horizontal lines, a tall one on the horizontal axis for vertical lines.
        const int32_t axisB = axisA == 1 ? 2 : 1, lines = axisB;  // line direction of the candidates
        const FLRAxisData a = flrAxisData(o, axisA), b = flrAxisData(o, axisB);
        o->sTriedFlags |= 2;
        o->iObjectKind = axisA == 2 ? 4 : 8;
        flrMarkCandidateBins(a.candidates, a.bitmap, threshold, 1, 1);
        flrCountCandidateLines(o, axisA);
        // The count is reached through a pointer, so it has to be read after the counting call
        // above.
        const int32_t count = *a.count;
        if (count == 0) return Outcome::Next;
        // Comes before everything below, because the clear-span labelling and the band comparison
        // both read the straightened copy in s.
        ZRResult rc = flrStraighten(image, o, angle, label, lines, s);
        if (rc != ZR_SUCCESS) {
            error = rc;
            return Outcome::Done;
        }
        auto clearSpans = [&] {
            // The lists are emptied on each call, because they are shared between angles and
            // flrBandsDiffer is handed them too before the second use.
            zrListReset(&s->lines);
            zrListReset(&s->gaps);
            flrLabelClearSpans(image, o, &s->second, &s->box, &s->shift1, &s->shift2, store, param, request, label,
                               &s->lines, &s->gaps, lines);
        };
        if (count == 1) {
            // Compared with the count before the call, so that line pixels labelled earlier do not
            // pass for a success here.
            const int32_t before = o->iNumOfLinePixels;
            clearSpans();
            return o->iNumOfLinePixels != before ? Outcome::Done : Outcome::Next;
        }
        // Only two or three candidates go further. The code -4000 is merely logged: error stays
        // unset and the next angle is tried.
        if (count >= 4) {
            MDBG(1, "", "",
                 axisA == 2 ? "\n[%s:%d]\n flr_sp_TheWholeObj->iNumOfCandidateLines_ProjectToVerAxis = %d\n "
                            : "\n[%s:%d]\n flr_sp_TheWholeObj->iNumOfCandidateLines_ProjectToHorAxis = %d\n ",
                 "FLRanalysis", __LINE__, count);
            MDBG(1, "", "", "\n[%s:%d]\n Return ERROR = %d\n", "FLRanalysis", __LINE__, -4000);
            return Outcome::Next;
        }
        flrCandidateGaps(o, axisA);
        if (*a.maxGap < lengths.r1) return Outcome::Next;
        if (flrBandsDiffer(o, &s->second, &s->box, &s->lines, &s->gaps, label, lines, nullptr) == 1)
            return Outcome::Next;
        // Refills s->lines, which the span analysis right below takes as its input.
        clearSpans();
        store->wPass = 1;
        rc = flrAnalyseSpanList(image, o, store, param, request, label, &s->lines, lines);
        if (rc != ZR_SUCCESS) {
            error = rc;
            return Outcome::Done;
        }
        if (o->iNumOfLinePixels == 0) return Outcome::Next;
        // Set before the cross-band call, which receives param. The extent is the one along the
        // lines.
        param->iCurrentLineExtent = *b.extent;
        // The widest gap is reduced by one millimetre, as 25.4 mm make an inch. At 300 dots per
        // inch that is 300 * 10 / 254 = 11 pixels, so a gap of 60 is passed as 49. Multiplying
        // first matters, since 10 / 254 alone would be 0 in integers.
        rc = flrAnalyseCrossBands(image, o, store, param, request, label, axisB,
                                  *a.maxGap - image->usXResolution * 10 / 254, axisA);
        if (rc != ZR_SUCCESS) {
            error = rc;
            return Outcome::Done;
        }
        return Finish();
    }

    // Looks for lines in both directions at once. mhc and mvc are the peaks of the filtered
    // horizontal-axis and vertical-axis projections.
    Outcome General(int32_t angle, int32_t mhc, int32_t mvc)
    {
        const FLRLengths& l = lengths;
        // One peak must reach t10 and the other at least t4, whichever way round.
        if (!((mvc >= l.t10 && mhc >= l.t4) || (mvc >= l.t4 && mhc >= l.t10))) return Finish();
        o->sTriedFlags |= 4;
        store->wPass = 0;
        flrMarkBothAxes(o, mhc, mvc, l);
        // At least two candidates are needed on each axis. A single line in either direction ends
        // the attempt here.
        if (o->iNumOfCandidateLines_ProjectToHorAxis < 2 || o->iNumOfCandidateLines_ProjectToVerAxis < 2)
            return Finish();
        if (flrIsStrokeBlock(o, param)) {
            if (flrRepaintObject(image, o, x, y, 16, bufs) != ZR_SUCCESS) return Outcome::Next;
            // Every pixel is counted as a line pixel although all were painted 16. This marks the
            // object as settled, so no further angle is tried.
            o->iNumOfLinePixels = o->iPixelCount;
            return Outcome::Done;
        }
        // Both axes are pruned before either is analysed, so the candidate counts have to be read
        // again in the loop below.
        if (flrPruneCandidates(image, o, angle, label, 1, param) != ZR_SUCCESS ||
            flrPruneCandidates(image, o, angle, label, 2, param) != ZR_SUCCESS)
            return Outcome::Next;
        for (int32_t axis : {1, 2}) {
            const int32_t candidates = axis == 1 ? o->iNumOfCandidateLines_ProjectToVerAxis
                                                 : o->iNumOfCandidateLines_ProjectToHorAxis;
            // The axis number doubles as the bit of the request mask: 1 for horizontal lines, 2
            // for vertical ones.
            if (!(request->byLineMask & axis) || candidates <= 0) continue;
            const ZRResult rc = flrAnalyseCandidateLines(image, o, store, param, request, label, axis);
            if (rc != ZR_SUCCESS) {
                error = rc;
                return Outcome::Done;
            }
        }
        return Finish();
    }

    Outcome AtAngle(int32_t k)
    {
        // The normalised angle is written back, so the object and the store hold the same value.
        const int32_t a = o->aiAngle[k] = flrNormaliseAngle(o->aiAngle[k]);
        store->iAngle = a;
        store->wPass = 0;
        const ZRRect box{o->iLeft, o->iRight, o->iTop, o->iBottom};
        if (zrProjectAlongAngle(kFlrPool, image, &box, a, label, 1, &o->zr_s_ProjectToHorAxis, &o->zr_s_ShiftHorAxis,
                                &o->zr_s_ProjectToVerAxis, &o->zr_s_ShiftVerAxis, 3) != ZR_SUCCESS)
            return Outcome::Next;
        // The extents for this angle must be in place before ThinEnough and the size tests below
        // read them.
        flrAxisExtent(o, 1, a);
        flrAxisExtent(o, 2, a);
        if (!ThinEnough()) return Outcome::Next;
        flrFilterCandidateCopies(o, bufs);
        int32_t status;
        // The raw peaks serve only the edge test. The thresholds further down use the peaks of the
        // filtered copies.
        const int32_t mh = zrArrayMax(&o->zr_s_ProjectToHorAxis, &status), mv = zrArrayMax(&o->zr_s_ProjectToVerAxis, &status);
        const int32_t mhc = zrArrayMax(&o->zr_s_CandidateProjectToHorAxis, &status);
        const int32_t mvc = zrArrayMax(&o->zr_s_CandidateProjectToVerAxis, &status);
        flrProjectionBorderFlags(image, o);
        const int32_t t = param->iMaxLineThickness;
        // One line by its edges or its extent; a short one is no line.
        int32_t direction = flrFittedEdgeDirection(image, o, label, mh, mv, t);
        if (!direction && (o->iExtent_Hor < t || o->iExtent_Ver < t)) {
            // When both extents lie below the limit the horizontal one decides, and the object is
            // taken as a vertical line.
            direction = o->iExtent_Hor < t ? 2 : 1;
            const int32_t length = direction == 2 ? o->iExtent_Ver : o->iExtent_Hor;
            if (length < param->iMinLineLength)
                return flrRepaintObject(image, o, x, y, 16, bufs) == ZR_SUCCESS ? Finish() : Outcome::Next;
        }
        if (direction) {
            const ZRResult rc = flrAnalyseAsThinLine(image, store, param, x, y, o, label, list, bufs, direction, request);
            return rc == ZR_SUCCESS ? Finish() : Outcome::Next;
        }
        // A bin must reach a share of the highest filtered peak, 80 percent for wide bands and 90
        // for tall ones: a peak of 50 gives 40 or 45.
        if (o->iExtent_Hor > param->iMinLineSpan && o->iExtent_Ver < lengths.t10) return Band(a, 2, mvc * 8 / 10);
        if (o->iExtent_Hor < lengths.t10 && o->iExtent_Ver > param->iMinLineSpan) return Band(a, 1, mhc * 9 / 10);
        // The kind is tested as it stands now. Band and the thin-line analysis overwrite it, and
        // no line here sets it back to 32.
        if (o->iObjectKind == 32) return General(a, mhc, mvc);
        return Finish();
    }
};

}  // namespace

ZRResult flrAnalyseWholeObject(ZRImage* image, FLRSegmentStore* store, FLRParam* param, int32_t x, int32_t y,
                               FLRObject* object, uint8_t label, FLRLineList* list, const FLRLineRequest* request,
                               FLRWorkBufs* bufs)
{
    for (uint16_t& bin : object->awThicknessHist) bin = 0;
    param->iSpanAStartMin = param->iSpanBStartMin = 80;
    param->iSpanAEndMax = param->iSpanBEndMax = -1;
    // The histogram and span ranges above are reset even when there is no further angle to try.
    if (object->iNumOfAngles < 2) return ZR_SUCCESS;
    const ZROwnerTag tag = ZR_OWN_TAG();
    FLRStraightened s;
    flrStraightenedInit(&s, tag);
    // The fields are filled in declaration order and error keeps its default of success, so a new
    // member of Whole must be matched here.
    Whole w{image, store, param, x, y, object, label, list, request, bufs, flrLengths(image->usXResolution), &s};
    // Starts at 1 because entry 0 is the main angle, which has already been tried.
    for (int32_t k = 1; k < object->iNumOfAngles; ++k)
        if (w.AtAngle(k) == Outcome::Done) break;
    // Releases the blocks held under this call's tag however the loop ended, and passes the stored
    // error on.
    return FreeOwnerBlocks(kFlrPool, w.error, tag);
}
