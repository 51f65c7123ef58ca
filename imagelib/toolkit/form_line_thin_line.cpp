// Single-line object analysis.
#include "imagelib/toolkit/form_line_thin_line.h"

#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/form_line_band_labelling.h"
#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/form_line_object_steps.h"
#include "imagelib/toolkit/projection.h"

namespace {

// The one-candidate branch: the line's band found on the filtered profile across it.
// ZR_ERR_EMPTY when the profile does not show exactly one candidate.
ZRResult AnalyseSingleCandidate(ZRImage* image, FLRSegmentStore* store, FLRParam* param, FLRObject* object,
                                uint8_t label, FLRWorkBufs* bufs, int32_t direction, const FLRLineRequest* request)
{
    for (uint16_t& bin : object->awThicknessHist) bin = 0;
    // The start minima lie above the end maxima, so both ranges begin empty.
    param->iSpanAStartMin = param->iSpanBStartMin = 80;
    param->iSpanAEndMax = param->iSpanBEndMax = -1;
    // The copies are filtered before any bins are marked, because the marking below reads them and
    // not the raw projections.
    flrFilterCandidateCopies(object, bufs);
    flrProjectionBorderFlags(image, object);
    // A line is searched for on the profile across it: a horizontal one (direction 1) on the
    // vertical axis, a vertical one on the horizontal axis.
    const int32_t across = direction == 1 ? 2 : 1;
    const ZRBuf* copy = across == 2 ? &object->zr_s_CandidateProjectToVerAxis : &object->zr_s_CandidateProjectToHorAxis;
    ZRBuf* bitmap = across == 2 ? &object->zr_s_BitmapOfCandidateLinePixLocation_Ver
                                : &object->zr_s_BitmapOfCandidateLinePixLocation_Hor;
    flrMarkCandidateBins(copy, bitmap, flrMillimetres(image->usXResolution, 8), 1, 1);
    flrCountCandidateLines(object, across);
    const int32_t count = across == 2 ? object->iNumOfCandidateLines_ProjectToVerAxis
                                      : object->iNumOfCandidateLines_ProjectToHorAxis;
    // None and several are treated alike. The caller turns this code into success, with no line
    // pixels counted.
    if (count != 1) return ZR_ERR_EMPTY;
    // The pass number is raised from the caller's 0 just before the candidates are analysed, since
    // the store goes into that call.
    store->wPass = 1;
    return flrAnalyseCandidateLines(image, object, store, param, request, label, direction);
}

}  // namespace

ZRResult flrAnalyseThinLineObject(ZRImage* image, FLRSegmentStore* store, FLRParam* param, int32_t x, int32_t y,
                                  FLRObject* object, uint8_t label, FLRLineList* list, FLRWorkBufs* bufs,
                                  int32_t direction, const FLRLineRequest* request)
{
    if (direction != 1 && direction != 2) return ZR_ERR_PARAM;
    const bool wanted = request->byLineMask & (direction == 1 ? 1 : 2);
    // A line in a direction the request asks for is labelled 64, one in the other direction 32.
    // Bit 1 of the mask stands for horizontal lines and bit 2 for vertical ones.
    uint8_t lineLabel = wanted ? 64 : 32;
    // Cleared first, because flrAnalyseAsThinLine compares this count with the object's pixel
    // count to see whether anything is left over.
    object->iNumOfLinePixels = 0;
    const int32_t angle = flrObjectSkew(image, object, label, nullptr);
    store->iAngle = angle;
    // An iMinLinePixels of -1 selects the parameter block's minimum. Either value is converted for
    // the measured skew before it is compared with the length.
    const int32_t minimum = flrLengthAtAngle(request->iMinLinePixels == -1 ? param->iMinLineSpan
                                                                           : request->iMinLinePixels, angle);
    store->wPass = 0;
    const ZRRect box{object->iLeft, object->iRight, object->iTop, object->iBottom};
    ZRResult rc = zrProjectAlongAngle(kFlrPool, image, &box, angle, label, 1, &object->zr_s_ProjectToHorAxis,
                                      &object->zr_s_ShiftHorAxis, &object->zr_s_ProjectToVerAxis,
                                      &object->zr_s_ShiftVerAxis, 3);
    if (rc != ZR_SUCCESS) return rc;
    flrAxisExtent(object, 1, angle);
    flrAxisExtent(object, 2, angle);
    // Length runs along the line and thickness across it, so the two extents swap roles with the
    // direction.
    const int32_t length = direction == 1 ? object->iExtent_Hor : object->iExtent_Ver;
    const int32_t thickness = direction == 1 ? object->iExtent_Ver : object->iExtent_Hor;
    if (thickness < param->iMinRunGap) {
        // A length equal to the minimum is still too short. The object is then painted 16 instead
        // of a line label.
        if (length <= minimum) lineLabel = 16;
        // The fill reports into a local record, so the object's own box and pixel count stay as
        // they were.
        ZRComponent filled{};
        rc = zrFillValueComponent(kFlrPool, image, x, y, lineLabel, &filled, &bufs->zr_s_SeedsA,
                                  &bufs->zr_s_SeedsB);
        if (rc != ZR_SUCCESS) return rc;
        // This also counts pixels painted 16, so a line that is too short leaves a nonzero count
        // and is treated as settled by the callers.
        object->iNumOfLinePixels = filled.iPixelCount;
    } else {
        rc = AnalyseSingleCandidate(image, store, param, object, label, bufs, direction, request);
        // Finding no single candidate is a normal result, not a failure. It also ends the analysis
        // before the short-line list is reached.
        if (rc != ZR_SUCCESS) return rc == ZR_ERR_EMPTY ? ZR_SUCCESS : rc;
    }
    // Both measures must lie strictly below their limits, so a line exactly at either limit is not
    // recorded.
    if (!list || length >= param->iMaxShortLineLength || thickness >= param->iMaxShortLineThickness)
        return ZR_SUCCESS;
    return flrRecordShortLine(list, object, object->aiAngle[0], x, y);
}
