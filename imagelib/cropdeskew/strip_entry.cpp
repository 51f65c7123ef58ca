// The strip entry: call checks, request packing, detection, result mapping.
#include "imagelib/cropdeskew/strip_entry.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/detection_step.h"
#include "imagelib/cropdeskew/engine_codes.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

constexpr uint32_t kLogEntry = 0x80000002;

// The cast turns a negative value into a very large one, so a single comparison refuses it as
// well: -1 becomes 4294967295.
bool isSwitch(int32_t value, uint32_t max) { return uint32_t(value) <= max; }

bool validBits(int64_t bits) { return bits == 8 || bits == 24 || bits == 32; }

}  // namespace

// Builds the option word from the arguments and from two mode settings kept outside them. It reads
// those modes at the time of the call, so it has to run before the entry clears them.
uint32_t cdcPackStripOptions(int32_t nDoCropping, int32_t nDoCropWithinImage, int32_t nDoDeskewing,
                             int32_t nDoKeepShadow, int32_t nDoSwitchBackground, int32_t nIsPageMode,
                             int32_t nDoUseBackgroundLum, int32_t nDoUseBackgroundChr, int32_t nDoFillBadPixels,
                             int32_t nDoErodeDarkBorder, int32_t nDoCropReferFront, int32_t nDoDeskewReferFront)
{
    // The cropping value itself forms the start of the word, and the other options are added on
    // top.
    uint32_t bits = uint32_t(nDoCropping);
    // Cropping within the image needs cropping on and deskewing off. If deskewing is on, it wins
    // and CropWithinImage is not set, even when both were asked for.
    if (nDoCropWithinImage && (nDoCropping & 0xff) && !nDoDeskewing)
        bits |= CDCOptions::DoCrop | CDCOptions::CropWithinImage;
    else if (nDoDeskewing)
        bits |= CDCOptions::DoDeskew;
    if (nDoKeepShadow) bits |= CDCOptions::DoKeepShadow;
    // Either source is enough: the stored mode or the argument. An argument of 0 does not turn off
    // a stored mode; the same holds for page mode.
    if (cdcGetBgSwitchMode() || nDoSwitchBackground) bits |= CDCOptions::DoSwitchBackground;
    if (cdcGetPageMode() || nIsPageMode) bits |= CDCOptions::IsPageMode;
    if (nDoUseBackgroundLum) bits |= CDCOptions::DoUseBackgroundLum;
    if (nDoUseBackgroundChr) bits |= CDCOptions::DoUseBackgroundChr;
    if (nDoFillBadPixels) bits |= CDCOptions::DoFillBadPixels;
    // Set in every request; no argument controls it.
    bits |= CDCOptions::DoFillCalibrationLine;
    // Value 1 erodes in the plain mode, while 3 and 4 also set a mode bit. Other values, 2
    // included, set nothing.
    if (nDoErodeDarkBorder == 1) bits |= CDCOptions::DoErodeDarkBorder;
    if (nDoErodeDarkBorder == 3) bits |= CDCOptions::DoErodeDarkBorder | CDCOptions::DarkBorderMode3;
    if (nDoErodeDarkBorder == 4) bits |= CDCOptions::DoErodeDarkBorder | CDCOptions::DarkBorderMode4;
    if (nDoCropReferFront) bits |= CDCOptions::DoCropReferFront;
    if (nDoDeskewReferFront) bits |= CDCOptions::DoDeskewReferFront;
    return bits;
}

// Takes 0.02 of the resolution unit off the fill when extra crop and shadow together are negative
// enough, and otherwise returns it unchanged. With a unit of 1000 and cutInches 0.06, a crop of
// -40 and shadow of -30 reach the -60 limit, so a fill of 50 becomes 30.
int64_t cdcAdjustedEdgeFill(int64_t edgeFill, int64_t extraCrop, int64_t shadow, int64_t resolutionUnit,
                            double cutInches)
{
    const int64_t step = int64_t(0.02 * double(resolutionUnit));
    const int64_t cut = extraCrop + shadow;
    // A fill at or below one step is left alone, and a larger one is never reduced below a step:
    // with a step of 20, a fill of 30 becomes 20, not 10.
    if (edgeFill > step && cut < 0 && cut <= -int64_t(cutInches * double(resolutionUnit)))
        return std::max(edgeFill - step, step);
    return edgeFill;
}

// Checks the call, packs the arguments into a request and a side record, runs the detection and
// maps its code to a message and a status. Refused calls take the same way out as detected ones,
// so the outputs, the status and the mode reset are handled in one place at the end.
int64_t cdcCropDeskewCont(uint16_t wVID, uint16_t wPID, const uint8_t* pSrc, int32_t nIsRearSide,
                          int32_t nDoInternalSettings, int32_t nAdaptiveMode, int32_t nIsFirstDoc,
                          int32_t nDoCropping, int32_t nDoCropReferFront, int32_t nDoCropWithinImage,
                          int32_t nDoDeskewing, int32_t nDoDeskewReferFront, int32_t nDoKeepShadow,
                          int32_t nDoSwitchBackground, int32_t nDoSetPaddedColor, int32_t nDoFillBadPixels,
                          int32_t nDoErodeDarkBorder, int32_t nDetectDocType, int32_t nIsPageMode,
                          int32_t nEnableBGColor, int32_t nBGColor, int32_t nDoUseBackgroundLum,
                          int32_t nDoUseBackgroundChr, int64_t lSrcBitsPerPixel, int64_t lSrcChannelSeq,
                          int64_t lSrcWidth, int64_t lSrcHeight, int64_t lSrcBytesPerLine, int64_t lXResolution,
                          int64_t lYResolution, int64_t lEOPGap, int64_t lResolutionUnit, int64_t lExtraCrop_Top,
                          int64_t lExtraCrop_Bottom, int64_t lExtraCrop_Left, int64_t lExtraCrop_Right,
                          int64_t lShadow_Top, int64_t lShadow_Bottom, int64_t lShadow_Left, int64_t lShadow_Right,
                          int64_t lEdgeFill_Top, int64_t lEdgeFill_Bottom, int64_t lEdgeFill_Left,
                          int64_t lEdgeFill_Right, int64_t lDetectSideRange, int64_t lOrientationAngle,
                          uint8_t byFillR, uint8_t byFillG, uint8_t byFillB, int64_t* plBadPixelsCount,
                          float* pfSkewedAngle, int64_t* plSrcRequestLines, int64_t* plDstWidth,
                          int64_t* plDstHeight, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: wVID=0x%4x\n", unsigned(wVID));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: wPID=0x%4x\n", unsigned(wPID));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: pSrc=%p\n", static_cast<const void*>(pSrc));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nSwitchBgMode=%d\n", cdcGetBgSwitchMode());
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nCDCPageMode=%d\n", cdcGetPageMode());
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lSrcWidth=%ld, lSrcHeight=%ld, lSrcBytesPerLine=%ld\n", long(lSrcWidth),
            long(lSrcHeight), long(lSrcBytesPerLine));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lEOPGap=%ld\n", long(lEOPGap));
    CDCModule& module = cdcModule();
    // Cleared before any check, so a refused call cannot leave the sizes of an earlier strip
    // pending.
    module.pendingOutWidth = module.pendingOutHeight = 0;
    CDCBadPixels report{};
    CDCRequest request;
    CDCSideRequest side;
    // Without a place for the status the call ends here, before any output is written or the
    // stored modes are cleared.
    if (!plStatus) return -4003;

    report.words[0] = 1;
    // These locals collect the results, and their zeros are what the caller receives when
    // detection does not run.
    CdcMessage result{0, 0};
    int32_t rc = 0;
    int64_t lines = 0, width = 0, height = 0;
    float angle = 0;
    // Run on the spot, this check stops at the first failed test, which alone sets the result. The
    // order matters: the depth is known to be 8, 24 or 32 before the line length is computed from
    // it.
    const bool started = [&] {
        if (!plSrcRequestLines || !pSrc || !plDstHeight || !plDstWidth) {
            result = kCdcNullArgument;
        } else if (!isSwitch(nIsRearSide, 1) || !isSwitch(nDoCropping, 1) || !isSwitch(nDoDeskewing, 1) ||
                   !isSwitch(nDoKeepShadow, 1) || !isSwitch(nDoSwitchBackground, 1) ||
                   !isSwitch(nDoSetPaddedColor, 2) || !isSwitch(nDoFillBadPixels, 1) || !isSwitch(nIsFirstDoc, 1)) {
            // The switches accept 0 or 1, except nDoSetPaddedColor, which also accepts 2.
            result = kCdcBadArgument;
        } else if (!validBits(lSrcBitsPerPixel)) {
            result = kCdcBadDepth;
        } else if (lSrcWidth <= 0 || lSrcHeight <= 0 || lXResolution <= 0 || lYResolution <= 0 ||
                   lSrcBytesPerLine < (lSrcWidth * lSrcBitsPerPixel + 7) / 8) {
            // A line must hold at least the packed pixels: 1000 pixels of 24 bits need 3000 bytes,
            // so 2999 is refused. Longer lines are accepted, which allows padding.
            result = kCdcBadArgument;
        } else {
            return true;
        }
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return false;
    }();
    // A channel sequence above 5 gets the same message as an unsupported depth. It is tested apart
    // from the checks above, so their error line is not logged for it.
    if (started && lSrcChannelSeq > 5) result = kCdcBadDepth;
    const bool detect = started && lSrcChannelSeq <= 5;

    if (detect) {
        request.wVID = wVID;
        request.wPID = wPID;
        // These two flags are not range checked above, so any nonzero value is reduced to 1.
        request.nDoInternalSettings = nDoInternalSettings ? 1 : 0;
        request.nAdaptiveMode = nAdaptiveMode ? 1 : 0;
        request.nIsFirstDoc = nIsFirstDoc;
        request.options = cdcPackStripOptions(nDoCropping, nDoCropWithinImage, nDoDeskewing, nDoKeepShadow,
                                              nDoSwitchBackground, nIsPageMode, nDoUseBackgroundLum,
                                              nDoUseBackgroundChr, nDoFillBadPixels, nDoErodeDarkBorder,
                                              nDoCropReferFront, nDoDeskewReferFront);
        request.lOrientationAngle = lOrientationAngle;
        request.lResolutionUnit = lResolutionUnit;
        // The gap is 0.0333 of the resolution unit, rounded to the nearest whole: a unit of 1200
        // gives 39.96 and so 40.
        request.lEOPGap = int64_t(0.0333 * double(lResolutionUnit) + 0.5);
        request.nDoSetPaddedColor = nDoSetPaddedColor;
        request.byFillR = byFillR;
        request.byFillG = byFillG;
        request.byFillB = byFillB;
        // The fill narrows where the extra crop and shadow already cut into the page.
        request.lEdgeFill_Top = cdcAdjustedEdgeFill(lEdgeFill_Top, lExtraCrop_Top, lShadow_Top, lResolutionUnit, 0.06);
        // Left and right narrow from a cut of 0.04, top and bottom only from 0.06. With a unit of
        // 1000, a cut of -50 narrows the left fill but not the top one.
        request.lEdgeFill_Left =
            cdcAdjustedEdgeFill(lEdgeFill_Left, lExtraCrop_Left, lShadow_Left, lResolutionUnit, 0.04);
        request.lEdgeFill_Right =
            cdcAdjustedEdgeFill(lEdgeFill_Right, lExtraCrop_Right, lShadow_Right, lResolutionUnit, 0.04);
        request.lEdgeFill_Bottom =
            cdcAdjustedEdgeFill(lEdgeFill_Bottom, lExtraCrop_Bottom, lShadow_Bottom, lResolutionUnit, 0.06);
        CDC_LOG(kLogEntry, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Top=%d\n", int(request.lEdgeFill_Top));
        CDC_LOG(kLogEntry, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Left=%d\n", int(request.lEdgeFill_Left));
        CDC_LOG(kLogEntry, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Right=%d\n",
                int(request.lEdgeFill_Right));
        CDC_LOG(kLogEntry, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Bottom=%d\n",
                int(request.lEdgeFill_Bottom));
        request.lExtraCrop_Top = lExtraCrop_Top;
        request.lExtraCrop_Left = lExtraCrop_Left;
        request.lExtraCrop_Right = lExtraCrop_Right;
        request.lExtraCrop_Bottom = lExtraCrop_Bottom;
        // Only the two lowest bits matter: both set give 3, the lowest alone gives 1, and anything
        // else gives 0. A value of 2 therefore counts as 0, and 7 as 3.
        request.nDocumentType = (nDetectDocType & 3) == 3 ? 3 : (nDetectDocType & 1) ? 1 : 0;
        side.nIsRearSide = nIsRearSide;
        side.lShadow_Top = lShadow_Top;
        side.lShadow_Left = lShadow_Left;
        side.lShadow_Right = lShadow_Right;
        side.lShadow_Bottom = lShadow_Bottom;
        side.lDetectSideRange = lDetectSideRange;
        // The default background is set before the detection call, so it is in place for this
        // strip.
        KZCDCSetDefaultBackgroundColor(8, nEnableBGColor, nBGColor);
        // The accepted depths are whole bytes, so the division gives 1, 3 or 4 bytes per pixel.
        rc = KZCropDeskewCont(&request, &side, pSrc, 8, lSrcBitsPerPixel / 8, lSrcChannelSeq, lSrcWidth, lSrcHeight,
                              lSrcBytesPerLine, lXResolution, lYResolution, &report, &angle, &lines, nullptr,
                              nullptr, &width, &height);
        result = cdcDetectionMessage(rc);
        // The sizes are kept in the module for use after this call, whatever the detection
        // returned.
        module.pendingOutWidth = width;
        module.pendingOutHeight = height;
    }
    // The bad pixel count and the angle are optional, so a null pointer there is simply skipped
    // and does not refuse the call.
    if (plBadPixelsCount) {
        *plBadPixelsCount = report.words[1];
        CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plBadPixelsCount=%ld\n", long(*plBadPixelsCount));
    }
    if (pfSkewedAngle) {
        *pfSkewedAngle = angle;
        CDC_LOG(kLogEntry, "[%s:%d] %s Out: *pfSkewedAngle=%f\n", double(angle));
    }
    // These pointers are tested again because a call refused for a null one still passes through
    // here.
    if (plSrcRequestLines) *plSrcRequestLines = lines;
    if (plDstWidth) *plDstWidth = width;
    if (plDstHeight) *plDstHeight = height;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plSrcRequestLines=%ld, *plDstWidth=%ld, *plDstHeight=%ld\n", long(lines),
            long(width), long(height));
    // Only a failed detection resets the engine; a refused call leaves it as it was.
    if (detect && rc < 0) {
        // The caller's values were copied out above, so the reset cannot change what this call
        // reports.
        CDC_LOG(kLogEntry, "[%s:%d] %s Reset CDC function.\n");
        KZResetCDC();
    }
    *plStatus = result.status;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plStatus=%d\n", int(result.status));
    // Both modes last for one call. They are cleared on success, failure and refusal alike, so a
    // caller wanting them for the next strip must set them again.
    cdcSetBgSwitchMode(0);
    cdcSetPageMode(0);
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", int(result.message));
    // The return value carries the message, while the status from the same mapping went to
    // plStatus.
    return result.message;
}
