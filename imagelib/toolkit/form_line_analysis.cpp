// Form-line analysis main line.
#include "imagelib/toolkit/form_line_analysis.h"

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
#include "imagelib/toolkit/form_line_partial_objects.h"
#include "imagelib/toolkit/form_line_segment_lists.h"
#include "imagelib/toolkit/form_line_segments.h"
#include "imagelib/toolkit/form_line_whole_object.h"
#include "imagelib/toolkit/geometry_helpers.h"
#include "imagelib/toolkit/projection.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Marks the object at hand. Pixels of 0 are ink not yet visited, and 16 is what the discarded or
// left-over parts are painted with.
constexpr uint8_t kLabel = 1;

// Hands rc back so that callers can log and return in one expression.
ZRResult LogError(ZRResult rc, int32_t line)
{
    MDBG(1, "", "", "\n[%s:%d]\n Return ERROR = %d\n", "FLRanalysis", line, rc);
    return rc;
}

// The records of one call and the object at hand.
struct Analysis {
    ZRImage* plane;
    FLRParam* param;
    const FLRLineRequest* request;
    FLRLineList* list;
    FLRObject o{};
    FLRSegmentStore store{};
    FLRWorkBufs bufs{};
    FLRStraightened s{};
    FLRLengths lengths{};
    int32_t partialCounter = 0;  // the budget counts over the whole page
    int32_t x = 0, y = 0;

    ZRRect Box() const { return {o.iLeft, o.iRight, o.iTop, o.iBottom}; }
    ZRResult Repaint(uint8_t value) { return flrRepaintObject(plane, &o, x, y, value, &bufs); }
    // Turns what still carries kLabel in the object's box into 16; pixels that were given another
    // label keep it.
    ZRResult PaintRest() const
    {
        const ZRRect box = Box();
        return flrRelabelBox(plane, &box, kLabel, 16);
    }
    // Direction 1 stands for a horizontal line and 2 for a vertical one, as the callers choose 2
    // when the width is the thin side.
    ZRResult ThinLine(int32_t direction)
    {
        return flrAnalyseAsThinLine(plane, &store, param, x, y, &o, kLabel, list, &bufs, direction, request);
    }
    ZRResult Whole()
    {
        return flrAnalyseWholeObject(plane, &store, param, x, y, &o, kLabel, list, request, &bufs);
    }

    // Parts still unlabelled go to the partial analysis, the rest of the box to 16.
    ZRResult Finish()
    {
        // Once the line pixels account for the whole object, nothing is left to analyse or
        // repaint.
        if (o.iNumOfLinePixels >= o.iPixelCount) return ZR_SUCCESS;
        // Band sets wPass to 1 after labelling its spans, which skips the partial analysis; the
        // other ways to get here start from wPass 0.
        if (store.wPass != 1) {
            const ZRRect box = Box();
            const ZRResult rc = flrAnalysePartialObjects(plane, &store, param, request, &box, kLabel, 2, &o, 1,
                                                         &partialCounter, &bufs);
            if (rc != ZR_SUCCESS) return rc;
            if (o.iNumOfLinePixels >= o.iPixelCount) return ZR_SUCCESS;
        }
        const ZRRect box = Box();
        return flrRelabelBox(plane, &box, 15, 16);
    }

    // A wide (axisA 2, horizontal lines) or tall (axisA 1) band of parallel lines.
    ZRResult Band(int32_t angle, int32_t axisA, int32_t threshold)
    {
        // Lines run across the axis on which they show as peaks, so axisA 2 (the vertical axis)
        // goes with line direction 1, horizontal. The helpers below take one or the other, and
        // swapping them would look for lines the wrong way.
        const int32_t axisB = axisA == 1 ? 2 : 1, lines = axisB;
        const FLRAxisData a = flrAxisData(&o, axisA), b = flrAxisData(&o, axisB);
        o.sTriedFlags |= 2;
        o.iObjectKind = axisA == 2 ? 4 : 8;
        // Marking, counting and pruning must run in this order: the count read below is the one
        // left after pruning.
        flrMarkCandidateBins(a.candidates, a.bitmap, threshold, 1, 1);
        flrCountCandidateLines(&o, axisA);
        ZRResult rc = flrPruneCandidates(plane, &o, angle, kLabel, axisA, param);
        if (rc != ZR_SUCCESS) return LogError(rc, __LINE__);
        const int32_t count = *a.count;
        // When pruning leaves no candidate, the object is tried as a whole, and the rest is
        // painted only if the lines did not use up all its pixels.
        if (count == 0) {
            if ((rc = Whole()) != ZR_SUCCESS) return LogError(rc, __LINE__);
            return o.iNumOfLinePixels < o.iPixelCount ? PaintRest() : ZR_SUCCESS;
        }
        rc = flrStraighten(plane, &o, angle, kLabel, lines, &s);
        if (rc != ZR_SUCCESS) return axisA == 2 ? LogError(rc, __LINE__) : rc;
        // Both lists are emptied first, so spans from an earlier object or test do not mix with
        // the new ones.
        auto clearSpans = [&] {
            zrListReset(&s.lines);
            zrListReset(&s.gaps);
            return flrLabelClearSpans(plane, &o, &s.second, &s.box, &s.shift1, &s.shift2, &store, param, request,
                                      kLabel, &s.lines, &s.gaps, lines);
        };
        if (count >= 4) {
            MDBG(1, "", "",
                 axisA == 2 ? "\n[%s:%d]\n flr_s_Object.iNumOfCandidateLines_ProjectToVerAxis  = %d\n "
                            : "\n[%s:%d]\n flr_s_Object.iNumOfCandidateLines_ProjectToHorAxis = %d\n ",
                 "FLRanalysis", __LINE__, count);
            // Four or more candidates are logged as an error but reported as success, so the page
            // goes on. The object's pixels are not repainted to 16 here.
            LogError(-4000, __LINE__);
            return ZR_SUCCESS;
        }
        if (count == 1) {
            // Bit 1 of the mask asks for horizontal lines and bit 2 for vertical ones; a single
            // line in a direction not asked for is painted over.
            if (!(request->byLineMask & (axisA == 2 ? 1 : 2))) return Repaint(16);
            if ((rc = clearSpans()) != ZR_SUCCESS) return LogError(rc, __LINE__);
            const int32_t length = *b.extent, thickness = *a.extent;
            // Recorded as a short line only when both length and thickness are below their limits;
            // the short-circuit keeps flrRecordShortLine from running otherwise.
            if (length < param->iMaxShortLineLength && thickness < param->iMaxShortLineThickness &&
                (rc = flrRecordShortLine(list, &o, angle, x, y)) != ZR_SUCCESS)
                return LogError(rc, __LINE__);
            return PaintRest();
        }
        // Two or three candidates remain here. The gaps are computed first because the test below
        // reads the largest one, and bands that lie too close or differ are given up.
        flrCandidateGaps(&o, axisA);
        if (*a.maxGap < param->iMinGapLength ||
            flrBandsDiffer(&o, &s.second, &s.box, &s.lines, &s.gaps, kLabel, lines, nullptr) != 0)
            return PaintRest();
        if ((rc = clearSpans()) != ZR_SUCCESS) return LogError(rc, __LINE__);
        store.wPass = 1;
        if ((rc = flrAnalyseSpanList(plane, &o, &store, param, request, kLabel, &s.lines, lines)) != ZR_SUCCESS)
            return LogError(rc, __LINE__);
        // The cross bands are searched only if the spans gave line pixels; otherwise the
        // whole-object analysis gets its turn.
        if (o.iNumOfLinePixels != 0) {
            param->iCurrentLineExtent = *b.extent;
            // The gap is shortened by 10/254 of the resolution in whole pixels, which is 11 at a
            // resolution of 300.
            rc = flrAnalyseCrossBands(plane, &o, &store, param, request, kLabel, axisB,
                                      *a.maxGap - plane->usXResolution * 10 / 254, axisA);
        } else {
            rc = Whole();
        }
        if (rc != ZR_SUCCESS) return LogError(rc, __LINE__);
        return Finish();
    }

    ZRResult BothWays(int32_t angle, int32_t mhc, int32_t mvc)
    {
        o.sTriedFlags |= 4;
        o.iObjectKind = 16;
        store.wPass = 0;
        flrMarkBothAxes(&o, mhc, mvc, lengths);
        // A grid needs at least two candidates on each axis; with fewer, Finish hands the object
        // to the partial analysis.
        if (o.iNumOfCandidateLines_ProjectToHorAxis < 2 || o.iNumOfCandidateLines_ProjectToVerAxis < 2)
            return Finish();
        if (flrIsStrokeBlock(&o, param)) {
            const ZRResult rc = Repaint(16);
            // Counts the painted block as fully used, so no pixels appear left over.
            o.iNumOfLinePixels = o.iPixelCount;
            return rc;
        }
        // Both axes are pruned before either is analysed, so the second pruning does not see
        // pixels relabelled by the first analysis.
        for (int32_t axis : {1, 2}) {
            const ZRResult rc = flrPruneCandidates(plane, &o, angle, kLabel, axis, param);
            if (rc != ZR_SUCCESS) return LogError(rc, __LINE__);
        }
        for (int32_t axis : {1, 2}) {
            // The number names the line direction here, so horizontal lines (1) take their count
            // from the vertical axis. Pruning may have emptied one direction, which is then
            // skipped.
            const int32_t candidates = axis == 1 ? o.iNumOfCandidateLines_ProjectToVerAxis
                                                 : o.iNumOfCandidateLines_ProjectToHorAxis;
            if (candidates <= 0) continue;
            const ZRResult rc = flrAnalyseCandidateLines(plane, &o, &store, param, request, kLabel, axis);
            if (rc != ZR_SUCCESS) return LogError(rc, __LINE__);
        }
        return Finish();
    }

    ZRResult Tree(int32_t angle)
    {
        for (uint16_t& bin : o.awThicknessHist) bin = 0;
        // These ranges live in the caller's param, which outlasts the object, so they are reset
        // for each one.
        param->iSpanAStartMin = param->iSpanBStartMin = 80;
        param->iSpanAEndMax = param->iSpanBEndMax = -1;
        // Runs before the candidate maxima are read, since those decide the branches and
        // thresholds below.
        flrFilterCandidateCopies(&o, &bufs);
        int32_t status;
        const int32_t mhc = zrArrayMax(&o.zr_s_CandidateProjectToHorAxis, &status);
        const int32_t mvc = zrArrayMax(&o.zr_s_CandidateProjectToVerAxis, &status);
        const int32_t mh = zrArrayMax(&o.zr_s_ProjectToHorAxis, &status), mv = zrArrayMax(&o.zr_s_ProjectToVerAxis, &status);
        flrProjectionBorderFlags(plane, &o);
        const int32_t t = param->iMaxLineThickness;
        if (const int32_t direction = flrFittedEdgeDirection(plane, &o, kLabel, mh, mv, t)) return ThinLine(direction);
        // Object made the same test on the upright box; here the extents follow the skew angle,
        // which also catches a slanted thin line whose box is large both ways.
        if (o.iExtent_Hor < t || o.iExtent_Ver < t) {
            const int32_t direction = o.iExtent_Hor < t ? 2 : 1;
            const ZRResult rc = (direction == 2 ? o.iExtent_Ver : o.iExtent_Hor) < param->iMinLineLength
                                    ? Repaint(16)
                                    : ThinLine(direction);
            if (rc != ZR_SUCCESS) return LogError(rc, __LINE__);
            return Finish();
        }
        const FLRLengths& l = lengths;
        // A band is long one way and below t10 the other. The peak must reach 8/10 of the maximum
        // for horizontal lines and 9/10 for vertical ones: a maximum of 200 gives 160 or 180.
        if (o.iExtent_Hor > param->iMinLineSpan && o.iExtent_Ver < l.t10) return Band(angle, 2, mvc * 8 / 10);
        if (o.iExtent_Hor < l.t10 && o.iExtent_Ver > param->iMinLineSpan) return Band(angle, 1, mhc * 9 / 10);
        // A grid needs one candidate maximum of at least t10 and the other of at least t4, in
        // either order. Objects that fit no branch go straight to Finish.
        if ((mvc >= l.t10 && mhc >= l.t4) || (mvc >= l.t4 && mhc >= l.t10)) return BothWays(angle, mhc, mvc);
        return Finish();
    }

    ZRResult Larger()
    {
        // Starts the count that Finish later compares with iPixelCount.
        o.iNumOfLinePixels = 0;
        ZRResult rc = ZR_SUCCESS;
        const int32_t angle = flrObjectSkew(plane, &o, kLabel, &rc);
        if (rc != ZR_SUCCESS) return LogError(rc, __LINE__);
        store.iAngle = angle;
        store.wPass = 0;
        const ZRRect box = Box();
        if (zrProjectAlongAngle(kFlrPool, plane, &box, angle, kLabel, 1, &o.zr_s_ProjectToHorAxis, &o.zr_s_ShiftHorAxis,
                                &o.zr_s_ProjectToVerAxis, &o.zr_s_ShiftVerAxis, 3) != ZR_SUCCESS)
            return ZR_SUCCESS;  // the object stays ink
        flrAxisExtent(&o, 1, angle);
        flrAxisExtent(&o, 2, angle);
        // Measuring along the skew should not make the short side much longer. With iMinSide 40, a
        // margin of 5 and extents of 60 and 300, 45 is less than 60, so the object skips the
        // projection branches and is analysed whole.
        if (o.iMinSide + param->iThicknessMargin < std::min(o.iExtent_Hor, o.iExtent_Ver)) {
            o.iObjectKind = 32;
            if ((rc = Whole()) != ZR_SUCCESS) return LogError(rc, __LINE__);
            return PaintRest();
        }
        return Tree(angle);
    }

    ZRResult Object()
    {
        flrObjectReset(&o);
        // Comes first for two reasons: it supplies the width and height used below, and it turns
        // the ink from 0 to kLabel so that the page scan does not start on this object again.
        ZRResult rc = Repaint(kLabel);
        if (rc != ZR_SUCCESS) return LogError(rc, __LINE__);
        o.iMinSide = std::min(o.iWidth, o.iHeight);
        // Both sides must be small: a long, flat object goes on to the tests for thin lines.
        if (o.iWidth < param->iMinObjectWidth && o.iHeight < param->iMinObjectHeight) return Repaint(16);
        const int32_t t = param->iMaxLineThickness;
        if (o.iWidth < t || o.iHeight < t) {
            const int32_t direction = o.iWidth < t ? 2 : 1;
            if ((direction == 2 ? o.iHeight : o.iWidth) < param->iMinLineLength) return Repaint(16);
            rc = ThinLine(direction);
            return rc == ZR_SUCCESS ? rc : LogError(rc, __LINE__);
        }
        return Larger();
    }
};

}  // namespace

ZRResult flrAnalyseObject(ZRImage* plane, FLRParam* param, const FLRLineRequest* request, FLRLineList* list)
{
    if (!plane || !plane->ucpData || !param || !request || !list) return ZR_ERR_PARAM;
    const ZROwnerTag tag = ZR_OWN_TAG();
    auto* a = static_cast<Analysis*>(ZR_ALLOC(kFlrPool, nullptr, sizeof(Analysis), kZrZeroFill, tag));
    if (!a) return ZR_ERR_NOMEM;
    *a = Analysis{plane, param, request, list};
    // These run after the assignment to *a, which would otherwise wipe the owner tag they store.
    flrObjectInit(&a->o, tag, ZR_STORAGE_TRACKED);
    flrInitSegmentStore(&a->store, tag, ZR_STORAGE_TRACKED);
    flrInitWorkBufs(&a->bufs, tag, ZR_STORAGE_TRACKED);
    flrStraightenedInit(&a->s, tag);
    a->lengths = flrLengths(plane->usXResolution);
    for (int32_t y = 0; y < plane->iHeight; ++y) {
        const uint8_t* row = plane->ucpData + int64_t(y) * plane->iBytesPerLine;
        for (int32_t x = 0; x < plane->iWidth; ++x) {
            // The row points into the live plane, so repainting by earlier objects shows at once
            // and each object is entered at its first ink pixel in scan order.
            if (row[x] != 0) continue;
            a->x = x, a->y = y;
            const ZRResult rc = a->Object();
            // The first object that fails ends the page; releasing the tag frees the Analysis
            // record together with the buffers set up under it.
            if (rc != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, rc, tag);
        }
    }
    MDBG(1, "", "", "\n[%s:%d]\n Return ZR_SUCCESS!\n", "FLRanalysis", __LINE__);
    return FreeOwnerBlocks(kFlrPool, ZR_SUCCESS, tag);
}
