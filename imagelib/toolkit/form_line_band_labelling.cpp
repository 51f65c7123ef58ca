// Measuring, segmenting, classifying and labelling candidate bands.
#include "imagelib/toolkit/form_line_band_labelling.h"

#include <algorithm>
#include <cstring>

#include "imagelib/toolkit/form_line_band_runs.h"
#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/form_line_classification.h"
#include "imagelib/toolkit/form_line_segment_lists.h"
#include "imagelib/toolkit/form_line_segments.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// A segment the store refuses is left out; a node that cannot be had ends the band.
ZRResult CutSegments(const ZRImage* page, FLRSegmentStore* store, const FLRParam* param, int32_t axis)
{
    // The object's extent and the measured count can disagree, as when the runs could not be
    // reserved; the smaller one keeps the index inside the class array.
    const int32_t n = std::min(store->iLastPos - store->iFirstPos + 1, store->iNumOfPositions);
    const uint8_t* classes = store->pbyPositionClass;
    for (int32_t i = 0; i < n;) {
        // The mask drops 0x01 (no ink) and 0x02 (broken run), so a broken run does not split a
        // segment and empty positions give k = 0 and no segment. Classes 04 06 04 01 08 become
        // indices 0 to 2 of class 04 and index 4 of class 08.
        const uint8_t k = classes[i] & 0xfc;
        int32_t j = i;
        while (j + 1 < n && (classes[j + 1] & 0xfc) == k) ++j;
        if (k && flrAddSegmentNode(page, store, param, store->iFirstPos + i, store->iFirstPos + j, k, axis) ==
                     ZR_ERR_NOMEM)
            return ZR_ERR_NOMEM;
        i = j + 1;
    }
    return ZR_SUCCESS;
}

// Writes the value over the measured run of each position of the segment. Positions and runs are
// clipped to the page, and positions that were not measured are passed over.
void LabelNode(ZRImage* page, FLRObject* object, const FLRSegmentStore* store, const FLRSegmentNode* node,
               uint8_t value, uint8_t label, int32_t axis)
{
    const int32_t across = (axis == 1 ? page->iHeight : page->iWidth) - 1;
    const int32_t along = (axis == 1 ? page->iWidth : page->iHeight) - 1;
    for (int32_t p = std::max(node->iStart, 0); p <= std::min(node->iEnd, along); ++p) {
        const int32_t i = p - store->iFirstPos;
        if (i < 0 || i >= store->iNumOfPositions) continue;
        const bool several = store->pbyPositionClass[i] & 0x02;
        // An empty position holds -1 and -2, so its last stays below first and the loop does not
        // run.
        const int32_t first = std::max(0, store->piRunFirst[i]), last = std::min(across, flrRunLast(store)[i]);
        for (int32_t c = first; c <= last; ++c) {
            uint8_t& px = axis == 1 ? page->ucpData[int64_t(c) * page->iBytesPerLine + p]
                                    : page->ucpData[int64_t(p) * page->iBytesPerLine + c];
            // In a broken run the pixels between the pieces are overwritten too, whatever they
            // held; in an unbroken one only pixels still carrying the label change.
            if (several || px == label) {
                px = value;
                ++object->iNumOfLinePixels;
            }
        }
    }
}

// Measure one band and, when its thickness ranges hold, segment and label it. A band
// with nothing to segment is passed over; one that lacked memory ends the analysis.
ZRResult AnalyseBand(ZRImage* page, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                     const FLRLineRequest* request, uint8_t label, int32_t first, int32_t last, int32_t axis)
{
    // The steps feed each other through the store and param: the runs fill the histogram, the
    // histogram gives the thickness ranges, the ranges give the position classes, and the classes
    // are what gets cut into segments.
    const ZRResult rc = flrMeasureBandRuns(page, object, store, param, first, last, label, axis);
    if (rc != ZR_SUCCESS) return rc == ZR_ERR_NOMEM ? rc : ZR_SUCCESS;
    if (flrThicknessRanges(page->usXResolution, store, param) != ZR_SUCCESS) return ZR_SUCCESS;
    flrClassifyPositions(object, store, param, axis);
    const ZRResult segmented = flrSegmentCandidateBand(page, object, store, param, request, label, axis);
    return segmented == ZR_ERR_NOMEM ? segmented : ZR_SUCCESS;
}

}  // namespace

ZRResult flrSegmentCandidateBand(ZRImage* page, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                                 const FLRLineRequest* request, uint8_t label, int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    // Both probe bands carry this tag, and every return after they are set up goes through
    // FreeOwnerBlocks with it; a plain return added below would skip that release.
    const ZROwnerTag tag = ZR_OWN_TAG();
    // These bounds turn class indices into page positions, so they must match the origin used when
    // the runs were measured, which is the same object edge.
    store->iFirstPos = axis == 1 ? object->iLeft : object->iTop;
    store->iLastPos = axis == 1 ? object->iRight : object->iBottom;
    FLRProbeBand a{}, b{};
    for (FLRProbeBand* band : {&a, &b}) {
        band->pOwnerTag = tag;
        band->iStorageKind = ZR_STORAGE_TRACKED;
    }
    // The store serves one band after another, so the reset has to come before the new segments
    // are added.
    flrResetSegmentStore(store);
    ZRResult rc = CutSegments(page, store, param, axis);
    if (rc == ZR_SUCCESS) rc = flrBuildClassLists(store);
    if (rc == ZR_SUCCESS) rc = flrSortLineList(&store->pLineHead, &store->pCursor);
    if (rc != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, rc, tag);
    flrClassifySegments(page, store, param, request, axis, &a, &b);
    flrDropScatteredRemoval(store);
    const bool wanted = request->byLineMask & (axis == 1 ? 1 : 2);
    for (const FLRSegmentNode* node = store->pLineHead; node; node = node->pNextInList) {
        // Only nodes with one of the bits 0x0080, 0x0100 or 0x0200 are labelled; the pixels of the
        // others keep their value.
        if (!(node->wFlags & 0x0380)) continue;
        // Erasing needs both the request for this direction (mask bit 1 for horizontal, 2 for
        // vertical) and bit 0x0080. A line that was not asked for is still labelled, but as 32.
        const uint8_t value = wanted && (node->wFlags & 0x0080) ? 64 : 32;
        LabelNode(page, object, store, node, value, label, axis);
    }
    return FreeOwnerBlocks(kFlrPool, ZR_SUCCESS, tag);
}

ZRResult flrAnalyseSpanList(ZRImage* page, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                            const FLRLineRequest* request, uint8_t label, const ZRList* spans, int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    // Bands are labelled one at a time on the same page, so pixels already turned to 32 or 64 no
    // longer count as ink for a later band that looks for another label. The order of the spans
    // can therefore change the result.
    for (const ZRListElement* s = spans->head; s; s = s->next) {
        const ZRResult rc = AnalyseBand(page, object, store, param, request, label, s->iFirst, s->iLast, axis);
        if (rc != ZR_SUCCESS) return rc;
    }
    return ZR_SUCCESS;
}

ZRResult flrAnalyseCandidateLines(ZRImage* page, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                                  const FLRLineRequest* request, uint8_t label, int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    // Horizontal lines are runs of the per-row projection (candidate axis 2).
    const int32_t projection = axis == 1 ? 2 : 1;
    const int32_t count = axis == 1 ? object->iNumOfCandidateLines_ProjectToVerAxis
                                    : object->iNumOfCandidateLines_ProjectToHorAxis;
    int32_t from = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t first, last;
        // Running out of candidates before the count is reached ends the walk without an error.
        if (flrNextCandidateLine(object, from, &first, &last, projection) != ZR_SUCCESS || first < 0) break;
        const ZRResult rc = AnalyseBand(page, object, store, param, request, label, first, last, axis);
        if (rc != ZR_SUCCESS) return rc;
        // The search resumes just past the band found: candidates 3 to 5 and 9 to 10 are looked
        // for from 0, then 6. Without this the same band would come back each time.
        from = last + 1;
    }
    return ZR_SUCCESS;
}
