// Shared steps of the form-line object analyses.
#include "imagelib/toolkit/form_line_object_steps.h"

#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/form_line_lists.h"
#include "imagelib/toolkit/form_line_skew.h"
#include "imagelib/toolkit/form_line_spans.h"
#include "imagelib/toolkit/high_pass.h"

// Turns an object's border estimates into one skew angle, refreshes its filtered projection
// copies, and copies its box and pixel count into a line record. The skew step asks for a
// consensus only when the estimates succeeded; otherwise the angle already in aiAngle[0] is
// normalised and returned, so callers needing the difference must read result. The steps share no
// state beyond the object and buffers passed in.
int32_t flrObjectSkew(const ZRImage* image, FLRObject* object, uint8_t label, ZRResult* result)
{
    double estimates[kFlrMaxEstimates];
    int32_t count = 0;
    ZRResult rc = flrBorderEdgeAngles(image->ucpData, image->iWidth, image->iHeight, image->usXResolution, object,
                                      label, estimates, int32_t(sizeof(estimates)), &count);
    if (rc == ZR_SUCCESS) rc = flrConsensusAngle(estimates, count, object->aiAngle, &object->iNumOfAngles);
    if (result) *result = rc;
    object->aiAngle[0] = flrNormaliseAngle(object->aiAngle[0]);
    return object->aiAngle[0];
}

void flrFilterCandidateCopies(FLRObject* object, FLRWorkBufs* bufs)
{
    // The order must match the axis numbers, since axis 1 is filtered through entry 0.
    ZRBuf* copies[2] = {&object->zr_s_CandidateProjectToHorAxis, &object->zr_s_CandidateProjectToVerAxis};
    for (int32_t axis = 1; axis <= 2; ++axis) {
        // A failed copy skips the filter, so older contents are not filtered a second time.
        if (flrCopyProjection(object, axis) != ZR_SUCCESS) continue;
        zrFFTHighPass(kFlrPool, copies[axis - 1], 6, 62, &bufs->zr_s_FilterTime, &bufs->zr_s_FilterSpectrum,
                      &bufs->zr_s_FilterCosTable, &bufs->zr_s_FilterSinTable, &bufs->zr_s_FilterWork);
    }
}

ZRResult flrRecordShortLine(FLRLineList* list, const FLRObject* object, int32_t angle, int32_t x, int32_t y)
{
    int32_t rc = ZR_SUCCESS;
    FLRLine* line = flrLineListAppend(kFlrPool, list, 2, 0, &rc);
    // Without a new record there is nothing to fill in, and the append's code goes back to the
    // caller.
    if (!line) return rc;
    line->iAngle = angle;
    line->iNumOfLinePixels = object->iNumOfLinePixels;
    line->iSeedX = x;
    line->iSeedY = y;
    line->iLeft = object->iLeft;
    line->iRight = object->iRight;
    line->iTop = object->iTop;
    line->iBottom = object->iBottom;
    return ZR_SUCCESS;
}

// At 300 dpi, 2 mm is 23.62 pixels and yields 24.
int32_t flrMillimetres(uint16_t dpi, int32_t mm) { return int32_t(dpi * mm / 25.4 + 0.5); }
