// The strip entry of the crop and deskew engine: checks one strip call, packs the
// caller's switches into a request and runs the detection step. Lengths are in units of
// 1/lResolutionUnit inch; side groups come top, bottom, left, right here.
#pragma once

#include <cstdint>

// Returns the message code and writes the status through plStatus (null: -4003 and
// nothing written). The output size becomes the pending size of the next cdcReadImage.
// Both sticky mode flags are clear afterwards.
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
                          int64_t* plDstHeight, int64_t* plStatus);

// The option word of a strip call's switches, the sticky flags included.
uint32_t cdcPackStripOptions(int32_t nDoCropping, int32_t nDoCropWithinImage, int32_t nDoDeskewing,
                             int32_t nDoKeepShadow, int32_t nDoSwitchBackground, int32_t nIsPageMode,
                             int32_t nDoUseBackgroundLum, int32_t nDoUseBackgroundChr, int32_t nDoFillBadPixels,
                             int32_t nDoErodeDarkBorder, int32_t nDoCropReferFront, int32_t nDoDeskewReferFront);

// An edge fill narrowed by one step (0.02 inch) when the side's extra crop and shadow
// already take at least `cutInches` of the page away.
int64_t cdcAdjustedEdgeFill(int64_t edgeFill, int64_t extraCrop, int64_t shadow, int64_t resolutionUnit,
                            double cutInches);
