// Partial-object analysis.
#include "imagelib/toolkit/form_line_partial_objects.h"

#include <algorithm>

#include "imagelib/services/logger.h"
#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/form_line_band_difference.h"
#include "imagelib/toolkit/form_line_band_labelling.h"
#include "imagelib/toolkit/form_line_candidate_tests.h"
#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/form_line_edge_projection.h"
#include "imagelib/toolkit/form_line_neighbours.h"
#include "imagelib/toolkit/form_line_object_steps.h"
#include "imagelib/toolkit/form_line_object_tree.h"
#include "imagelib/toolkit/form_line_segment_lists.h"
#include "imagelib/toolkit/form_line_spans.h"
#include "imagelib/toolkit/geometry_helpers.h"
#include "imagelib/toolkit/shear.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Splits an object into connected parts and looks for lines in each at the whole object's
// remaining skew angles. The scan fills a part with its depth's label, settles specks at once, and
// sends larger parts through AtAngle, which projects them and then picks the band, thin-line,
// two-way or edge test. A part only partly explained is searched again one depth lower. The
// counter is shared by all depths and limits the work, and whole->iNumOfLinePixels gathers the
// explained pixels so that the scan can stop early.
constexpr uint8_t kPartLabels[3] = {1, 2, 4};  // by depth
// Also the last index of kPartLabels, so raising it needs another label there.
constexpr int32_t kMaxDepth = 2;

// Hands rc back unchanged, so it can stand inside a return expression.
ZRResult LogError(ZRResult rc, int32_t line)
{
    MDBG(1, "", "", "\n[%s:%d]\n Return ERROR = %d\n", "FLRanalysis", line, rc);
    return rc;
}

// Next tries the part's following angle, Stop finishes the part, and EndScan also ends the scan of
// the box.
enum class Outcome { Next, Stop, EndScan };

// One part's analysis at its angles; the records of one depth.
struct Parts {
    ZRImage* image;
    FLRSegmentStore* store;
    FLRParam* param;
    const FLRLineRequest* request;
    FLRObject* whole;
    FLRWorkBufs* bufs;
    // Shared through the recursion, so deeper levels use up the same allowance.
    int32_t* counter;
    uint8_t label;  // the part's label
    FLRLengths lengths;
    FLRObject part{};
    ZRImage sheared{};
    ZRList lines{}, gaps{};
    FLRProbeBand a{}, b{};
    ZRRect box{};  // the part's widened box
    // Repaint starts its fill here, so this pixel must still belong to the part at that time.
    int32_t x = 0, y = 0;  // where the part was met
    // Fail also answers Stop, so this field is what tells an error from a finished part.
    ZRResult error = ZR_SUCCESS;

    // Line pixels recorded for the part mean this angle has explained something, and no other
    // angle is tried.
    Outcome EndCheck() const { return part.iNumOfLinePixels ? Outcome::Stop : Outcome::Next; }
    Outcome Fail(ZRResult rc, int32_t line)
    {
        error = LogError(rc, line);
        return Outcome::Stop;
    }

    // Handles a part that is long one way and 4 to 10 mm the other, looking for two or three
    // parallel lines and then for strokes crossing between them.
    Outcome Band(int32_t angle, int32_t axisA, int32_t threshold)
    {
        // Line directions are numbered opposite to axes: horizontal lines, direction 1, show up on
        // the per-row axis 2. The same number therefore serves as the other axis and as the
        // direction of the lines found on axisA.
        const int32_t axisB = axisA == 1 ? 2 : 1, lines_ = axisB;
        const FLRAxisData a_ = flrAxisData(&part, axisA);
        ++*counter;
        flrMarkCandidateBins(a_.candidates, a_.bitmap, threshold, 1, 1);
        flrCountCandidateLines(&part, axisA);
        // Pruning has to precede reading the count, since it lowers it.
        ZRResult rc = flrPruneCandidates(image, &part, angle, label, axisA, param);
        if (rc != ZR_SUCCESS) return Fail(rc, __LINE__);
        const int32_t count = *a_.count;
        if (count != 2 && count != 3) {
            if (count != 0) {
                MDBG(1, "", "",
                     axisA == 2 ? "\n[%s:%d]\n flr_s_PartialObject.iNumOfCandidateLines_ProjectToVerAxis = %d\n "
                                : "\n[%s:%d]\n flr_s_PartialObject.iNumOfCandidateLines_ProjectToHorAxis = %d\n ",
                     "FLRanalysis", __LINE__, count);
                // The code is only logged; the part goes on to its next angle without an error.
                LogError(-4000, __LINE__);
            }
            return Outcome::Next;
        }
        flrCandidateGaps(&part, axisA);
        zrShearAlongAngle(kFlrPool, image, &box, angle, &sheared, nullptr, 128);
        // Stays empty if the shear gives no image, and the span step then works from an empty box.
        ZRRect straight{0, -1, 0, -1};
        if (sheared.ucpData) {
            const ZRRect all{0, sheared.iWidth - 1, 0, sheared.iHeight - 1};
            zrValueBoundingBox(&sheared, &all, &straight, label, 1);
        }
        const int32_t spanBox[4] = {straight.iLeft, straight.iRight, straight.iTop, straight.iBottom};
        rc = flrLineSpansAndGaps(&part, spanBox, &lines, &gaps, lines_);
        if (rc != ZR_SUCCESS) return Fail(rc, __LINE__);
        // Lines closer than about 1 mm, or bands that differ, do not count as a pair at this
        // angle.
        if (*a_.maxGap < lengths.r1 ||
            flrBandsDiffer(whole, &sheared, &straight, &lines, &gaps, label, lines_, nullptr) == 1)
            return Outcome::Next;
        // The main lines are analysed as pass 0; the cross-band stage below switches the store to
        // pass 2.
        store->wPass = 0;
        rc = flrAnalyseCandidateLines(image, &part, store, param, request, label, lines_);
        if (rc != ZR_SUCCESS) return Fail(rc, __LINE__);
        param->iCurrentLineExtent = *flrAxisData(&part, axisB).extent;
        // The count is read again after the line analysis. With at least two lines left, a
        // crossing stroke has to fill nearly the largest gap; otherwise the part's extent takes
        // its place.
        const int32_t g = *a_.count >= 2 ? *a_.maxGap : *a_.extent;
        // The threshold allows 1 mm less than that distance: at 300 dpi a gap of 60 gives 60 - 11
        // = 49.
        rc = flrAnalyseCrossBands(image, &part, store, param, request, label, axisB,
                                  g - image->usXResolution * 10 / 254, axisA);
        if (rc != ZR_SUCCESS) return Fail(rc, __LINE__);
        return EndCheck();
    }

    // The line label of a thin part of length ex or ey.
    uint8_t ThinLabel(bool vertical, int32_t length) const
    {
        const uint8_t bit = vertical ? 2 : 1;
        // A minimum of -1 switches the length test off.
        const bool longEnough = request->iMinLinePixels == -1 ||
                                length >= flrLengthAtAngle(request->iMinLinePixels, store->iAngle);
        // 64 marks a line of a requested direction that is long enough, and 32 any other thin
        // line.
        return (request->byLineMask & bit) && longEnough ? 64 : 32;
    }

    // Replaces the part's label in the image by a fill from its starting pixel. The gain is added
    // only after a successful fill, so the total never includes pixels that kept their old label.
    bool Repaint(uint8_t value, int32_t gain)
    {
        ZRComponent filled{};
        if (zrFillValueComponent(kFlrPool, image, x, y, value, &filled, &bufs->zr_s_SeedsA,
                                 &bufs->zr_s_SeedsB) != ZR_SUCCESS)
            return false;
        whole->iNumOfLinePixels += gain;
        return true;
    }

    // Lines pressed against finished lines on both sides.
    Outcome EdgeTests(int32_t ex, int32_t ey)
    {
        *counter += 2;
        const uint16_t dpi = image->usXResolution;
        uint8_t value = 0;
        // The first direction with edges on both sides decides; the second is tried only if the
        // first has none.
        for (int32_t selector : {1, 2}) {
            if (flrEdgesBothSides(dpi, &bufs->zr_s_EdgeCountsA, &bufs->zr_s_EdgeCountsB, &part, param, selector) != 1)
                continue;
            const int32_t t = selector == 1 ? ey : ex;
            // The thickness may exceed the first span limit by 2 pixels. The second limit applies
            // only while it is itself below the 2 mm gap.
            const bool fits = t <= param->iSpanAEndMax + 2 ||
                              (param->iSpanBEndMax < param->iGap2mmRounded && t <= param->iSpanBEndMax);
            const ZRBuf* across = selector == 1 ? &part.zr_s_ProjectToVerAxis : &part.zr_s_ProjectToHorAxis;
            // The ink must also lie within a window of w16, 19 pixels at 300 dpi. The label is
            // then 64 only for a requested direction with line labels at both ends.
            if (fits && flrMassInWindow(across, lengths.w16))
                value = (request->byLineMask & selector) && flrLineLabelAtBothEnds(image, &box, selector) ? 64 : 32;
            break;
        }
        if (!value) return EndCheck();
        // Once the whole object's pixels are accounted for, there is no reason to scan further.
        if (Repaint(value, part.iNumOfLinePixels) && whole->iNumOfLinePixels >= whole->iPixelCount)
            return Outcome::EndScan;
        return Outcome::Stop;
    }

    // Prepares everything the tests share, in order: angle, projections with edge counts, extents,
    // filtered copies and their peaks. The tests then run from the most specific shape to the most
    // general.
    Outcome AtAngle(int32_t k)
    {
        const int32_t angle = part.aiAngle[k] = flrNormaliseAngle(part.aiAngle[k]);
        // ThinLabel and flrProbeLineEnds read the angle from the store, so it is set before either
        // can run.
        store->iAngle = angle;
        store->wPass = 0;
        // One call fills both projections and both edge-count buffers. EdgeTests relies on those
        // counts still belonging to this angle.
        const ZRResult rc = flrProjectWithEdges(image, &box, angle, label, &part.zr_s_ProjectToHorAxis,
                                                &part.zr_s_ShiftHorAxis, &bufs->zr_s_EdgeCountsA,
                                                &part.zr_s_ProjectToVerAxis, &part.zr_s_ShiftVerAxis,
                                                &bufs->zr_s_EdgeCountsB, 3);
        if (rc != ZR_SUCCESS) return Fail(rc, __LINE__);
        flrAxisExtent(&part, 1, angle);
        flrAxisExtent(&part, 2, angle);
        flrFilterCandidateCopies(&part, bufs);
        int32_t status;
        const int32_t mhc = zrArrayMax(&part.zr_s_CandidateProjectToHorAxis, &status);
        const int32_t mvc = zrArrayMax(&part.zr_s_CandidateProjectToVerAxis, &status);
        flrProjectionBorderFlags(image, &part);
        const int32_t ex = part.iExtent_Hor, ey = part.iExtent_Ver;
        const FLRLengths& l = lengths;
        // With bit 2 set in the whole object's flags, the band and thin-line tests are left out
        // for its parts.
        if (!(whole->sTriedFlags & 2)) {
            // At 300 dpi the short side must measure 48 to 117 pixels. A row peak of 500 then
            // gives a threshold of 400.
            if (ex > param->iMinLineSpan && l.t4 < ey && ey < l.t10 && ey < ex) return Band(angle, 2, mvc * 8 / 10);
            if (l.t4 < ex && ex < l.t10 && ey > param->iMinLineSpan && ex < ey) return Band(angle, 1, mhc * 9 / 10);
            // Under about 1 mm one way and over 4 mm the other makes a single thin line, accepted
            // only if the probes at its ends agree.
            if (((ex < l.r1 && ey > l.t4) || (ey < l.r1 && ex > l.t4)) &&
                flrProbeLineEnds(image, &part, store, param, label, &a, &b, ey < ex ? 1 : 2)) {
                // The part is gone once repainted: no further angle may start a fill from it.
                const bool vertical = ex < ey;
                Repaint(ThinLabel(vertical, vertical ? ey : ex), part.iPixelCount);
                return Outcome::Stop;
            }
        }
        // One peak must reach 10 mm and the other at least 4 mm, which suggests lines in both
        // directions.
        if ((mvc >= l.t10 && mhc >= l.t4) || (mvc >= l.t4 && mhc >= l.t10)) {
            *counter += 2;
            flrMarkBothAxes(&part, mhc, mvc, l);
            for (int32_t axis : {1, 2}) {
                // Here axis is a line direction, so direction 1 takes its count from the per-row
                // projection.
                const int32_t candidates = axis == 1 ? part.iNumOfCandidateLines_ProjectToVerAxis
                                                     : part.iNumOfCandidateLines_ProjectToHorAxis;
                if (candidates <= 0) continue;
                const ZRResult rc = flrAnalyseCandidateLines(image, &part, store, param, request, label, axis);
                if (rc != ZR_SUCCESS) return Fail(rc, __LINE__);
            }
            return EndCheck();
        }
        return EdgeTests(ex, ey);
    }
};

}  // namespace

// Searches box for pixels of label and repaints each connected part with partLabel, so a later
// pixel of the same part no longer matches and the part is taken up once. The depth also tells how
// many of the whole object's angles have been used already.
ZRResult flrAnalysePartialObjects(ZRImage* image, FLRSegmentStore* store, FLRParam* param,
                                  const FLRLineRequest* request, const ZRRect* box, uint8_t label, uint8_t partLabel,
                                  FLRObject* whole, int32_t depth, int32_t* counter, FLRWorkBufs* bufs)
{
    MDBG(1, "", "", "\n[%s:%d]\n", "FLRanalysis", __LINE__);
    // Each depth keeps its blocks under a tag of its own, so the deeper level's records
    // go with it instead of piling up until the first level returns.
    const ZROwnerTag tag = depth == 1 ? ZR_OWN_TAG() : ZR_OWN_TAG();
    // The values follow the order of the fields up to lengths; reordering the struct requires the
    // same change here.
    Parts p{image, store, param, request, whole, bufs, counter, partLabel, flrLengths(image->usXResolution)};
    flrObjectInit(&p.part, tag, ZR_STORAGE_TRACKED);
    zrImageSetOwner(&p.sheared, tag, ZR_STORAGE_TRACKED);
    zrListInit(&p.lines, tag, ZR_STORAGE_TRACKED);
    zrListInit(&p.gaps, tag, ZR_STORAGE_TRACKED);
    // The probe bands need the tag as well, so that their buffers go when the tag's blocks are
    // freed.
    for (FLRProbeBand* band : {&p.a, &p.b}) band->pOwnerTag = tag, band->iStorageKind = ZR_STORAGE_TRACKED;
    FLRObject& part = p.part;
    const int32_t top = std::max(0, box->iTop), bottom = std::min(box->iBottom, image->iHeight - 1);
    const int32_t left = std::max(0, box->iLeft), right = std::min(box->iRight, image->iWidth - 1);
    bool scanning = true;
    for (int32_t y = top; y <= bottom && scanning; ++y) {
        for (int32_t x = left; x <= right && scanning; ++x) {
            if (image->ucpData[int64_t(y) * image->iBytesPerLine + x] != label) continue;
            // At the limit the scan ends and the ink not yet reached keeps its label.
            if (*counter >= param->iMaxPartialObjects) {
                scanning = false;
                break;
            }
            flrObjectReset(&part);
            // The fill writes its results through a ZRComponent pointer, so FLRObject has to begin
            // with the same fields in the same order.
            ZRResult rc = zrFillValueComponent(kFlrPool, image, x, y, partLabel, reinterpret_cast<ZRComponent*>(&part),
                                               &bufs->zr_s_SeedsA, &bufs->zr_s_SeedsB);
            if (rc != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, LogError(rc, __LINE__), tag);
            p.x = x, p.y = y;
            const FLRLengths& l = p.lengths;
            // A speck is below r1 both ways, at most 11 by 11 pixels at 300 dpi, and is too small
            // for any angle analysis.
            if (part.iWidth < l.r1 && part.iHeight < l.r1) {
                ++*counter;
                const ZRPoint centre{(part.iLeft + part.iRight) / 2, (part.iTop + part.iBottom) / 2};
                // A speck with a pixel of 0 or one carrying 16 nearby is left as it is, with
                // partLabel.
                if (!flrRingHasLabel(image, centre, param->iNearLineRadiusMm, 1, 16, 1)) {
                    const ZRRect own{part.iLeft, part.iRight, part.iTop, part.iBottom};
                    // Mask 112 admits just the bits 16, 32 and 64, so the speck joins the finished
                    // label it touches most, or becomes 16 when it touches none.
                    uint8_t value = flrDominantNeighbourLabel(image, &own, partLabel, 112);
                    if (value == 128) value = 16;
                    ZRComponent filled{};
                    rc = zrFillValueComponent(kFlrPool, image, x, y, value, &filled, &bufs->zr_s_SeedsA,
                                              &bufs->zr_s_SeedsB);
                    if (rc != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, LogError(rc, __LINE__), tag);
                    whole->iNumOfLinePixels += part.iPixelCount;
                }
                scanning = whole->iNumOfLinePixels < whole->iPixelCount;
                continue;
            }
            // The tight box is kept for the deeper search, because the part's own box is widened
            // next.
            const ZRRect sub{part.iLeft, part.iRight, part.iTop, part.iBottom};
            // One pixel of margin on each side, where the image allows it, keeps the part's outer
            // edge inside the box used for the projections.
            part.iLeft = std::max(0, part.iLeft - 1), part.iTop = std::max(0, part.iTop - 1);
            part.iRight = std::min(image->iWidth - 1, part.iRight + 1);
            part.iBottom = std::min(image->iHeight - 1, part.iBottom + 1);
            part.iWidth = part.iRight - part.iLeft + 1, part.iHeight = part.iBottom - part.iTop + 1;
            // Zero is what EndCheck and the test after the angles take as no line found.
            part.iNumOfLinePixels = 0;
            p.box = ZRRect{part.iLeft, part.iRight, part.iTop, part.iBottom};
            // Depth 1 with three angles leaves two, starting at aiAngle[1]. With none left the
            // angle loop does not run and the part is relabelled 16.
            part.iNumOfAngles = std::max(0, std::min(whole->iNumOfAngles - depth, kFlrMaxAngles));
            for (int32_t k = 0; k < part.iNumOfAngles; ++k) part.aiAngle[k] = whole->aiAngle[depth + k];
            Outcome end = Outcome::Next;
            for (int32_t k = 0; k < part.iNumOfAngles && end == Outcome::Next; ++k) end = p.AtAngle(k);
            // Checked before the outcome, since a failure arrives here as Stop.
            if (p.error != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, p.error, tag);
            if (end == Outcome::EndScan) {
                scanning = false;
                break;
            }
            int32_t lined = part.iNumOfLinePixels;
            if (lined == 0) {
                // Pixels still carrying partLabel become 16. A part that Repaint has already
                // filled no longer carries it and keeps its 64 or 32.
                flrRelabelBox(image, &p.box, partLabel, 16);
                continue;
            }
            if (depth + 1 > kMaxDepth) continue;
            // Some ink is unexplained and another angle exists, so the rest is searched at the
            // next depth. At depth 1 with three angles, 2 < 3 holds and the new parts get label 4.
            if (lined < part.iPixelCount && depth + 1 < whole->iNumOfAngles) {
                rc = flrAnalysePartialObjects(image, store, param, request, &sub, partLabel, kPartLabels[depth + 1],
                                              whole, depth + 1, counter, bufs);
                if (rc != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, rc, tag);
                continue;
            }
            // No angle is left for the remainder, so it is set to 16 and the part counts in full:
            // with 500 of 800 pixels explained, 800 are added.
            if (depth == 1 && lined < part.iPixelCount) {
                flrRelabelBox(image, &p.box, 0x02, 16);
                lined = part.iNumOfLinePixels = part.iPixelCount;
            }
            whole->iNumOfLinePixels += lined;
            scanning = whole->iNumOfLinePixels < whole->iPixelCount;
        }
    }
    // As on the error paths, every block under this depth's tag is released before the result goes
    // back.
    return FreeOwnerBlocks(kFlrPool, ZR_SUCCESS, tag);
}
