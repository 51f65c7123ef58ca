// The carrier-sheet and two-side merge entries of the library's exports: they check the
// flat argument lists, build the carrier-sheet layer's requests and map its results to
// the library's message and status codes. Lengths are in units of 1/lResolutionUnit inch.
#pragma once

#include <cstdint>

// One strip of one side, in place of cdcCropDeskewCont. Returns the message and writes
// the status through plStatus (null: -4003, nothing written). In merge mode the front
// side answers a 0 x 0 size and the rear side the merged page's size.
int64_t m2sCarrierSheet(uint16_t wVID, uint16_t wPID, const uint8_t* pSrc, int32_t nIsDuplex, int32_t nIsRearSide,
                        int32_t nDoInternalSettings, int32_t nAdaptiveMode, int32_t nIsFirstDoc, int32_t nDoCropping,
                        int32_t nDoCropReferFront, int32_t nDoCropWithinImage, int32_t nDoDeskewing,
                        int32_t nDoDeskewReferFront, int32_t nDoKeepShadow, int32_t nDoSwitchBackground,
                        int32_t nDoSetPaddedColor, int32_t nDoFillBadPixels, int32_t nDoErodeDarkBorder,
                        int32_t nDoDetectDocType, int32_t nIsPageMode, int32_t nEnableBGColor, int32_t nBGColor,
                        int32_t nDoUseBackgroundLum, int32_t nDoUseBackgroundChr, int32_t nIsA5Sheet,
                        int32_t nIsMergeMode, int32_t nIsVerticalMerge, int32_t nDisableSideRecognize,
                        int32_t nDoSideInvert, int32_t nIsNotTopAlignedDoc, int32_t nFrontRotateAngle,
                        int32_t nRearRotateAngle, int32_t nFrontVerticalNoFlip, int64_t lSrcBitsPerPixel,
                        int64_t lSrcChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight, int64_t lSrcBytesPerLine,
                        int64_t lXResolution, int64_t lYResolution, int64_t lResolutionUnit, int64_t lExtraCrop_Top,
                        int64_t lExtraCrop_Bottom, int64_t lExtraCrop_Left, int64_t lExtraCrop_Right,
                        int64_t lShadow_Top, int64_t lShadow_Bottom, int64_t lShadow_Left, int64_t lShadow_Right,
                        int64_t lEdgeFill_Top, int64_t lEdgeFill_Bottom, int64_t lEdgeFill_Left,
                        int64_t lEdgeFill_Right, int64_t lDetectSideRange, int64_t lOrientationAngle, uint8_t byFillR,
                        uint8_t byFillG, uint8_t byFillB, int64_t* plBadPixelsCount, float* pfSkewedAngle,
                        int64_t* plSrcRequestLines, int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus);

// One side's cropped image after m2sCarrierSheet. *pDst is allocated here when it holds
// null (freed by the caller with the library's allocator); on failure it becomes null.
int64_t m2sCSReadImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t** pDst, int64_t lSrcBitsPerPixel,
                       int64_t lSrcChannelSeq, int64_t lDstChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight,
                       int64_t lSrcHeightReq, int64_t lSrcBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                       int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus);

// The merged page after the rear side's m2sCarrierSheet; *pDst as in m2sCSReadImage.
int64_t m2sCSReadMergedImage(uint8_t** pDst, int64_t lDstBitsPerPixel, int64_t lDstChannelSeq, int64_t* plDstWidth,
                             int64_t* plDstHeight, int64_t* plStatus);

// Front and rear image of one page in one call, merged into one image in *pDst
// (allocated when null; on failure *pDst becomes null, also a buffer of the caller's).
int64_t m2sMergeTwoSides(uint16_t wVID, uint16_t wPID, const uint8_t* pSrcA, const uint8_t* pSrcB, uint8_t** pDst,
                         int32_t nAdaptiveMode, int32_t nIsFirstScan, int32_t nDoCrop, int32_t nDoCropReferFront,
                         int32_t nDoCropWithinImage, int32_t nDoDeskew, int32_t nDoDeskewReferFront,
                         int32_t nCheckCarrierSheet, int32_t nIsA5Sheet, int32_t nDoVerticalMerge,
                         int32_t nDisableSideRecognize, int32_t nDoSideInvert, int32_t nIsNotTopAlignedDoc,
                         int32_t nDoSwitchBackground, int32_t nDoSetPaddedColor, int32_t nDoFillBadPixels,
                         int32_t nDoErodeDarkBorder, int32_t nDoDetectDocType, int32_t nIsPageMode,
                         int32_t nEnableBGColor, int32_t nBGColorA, int32_t nBGColorB, int32_t nDoUseBgLum,
                         int32_t nKeepShadow, int32_t nFrontRotateAngle, int32_t nRearRotateAngle,
                         int32_t nFrontVerticalNoFlip, int32_t nGetRotateAngle, int32_t nRotateAngle,
                         int64_t lShadow_F_Top, int64_t lShadow_F_Bottom, int64_t lShadow_F_Left,
                         int64_t lShadow_F_Right, int64_t lShadow_R_Top, int64_t lShadow_R_Bottom,
                         int64_t lShadow_R_Left, int64_t lShadow_R_Right, int64_t lDetectSideRange_F,
                         int64_t lDetectSideRange_R, int64_t lBitsPerPixel, int64_t lSrcChannelSeq,
                         int64_t lDstChannelSeq, int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine,
                         int64_t lXResolution, int64_t lYResolution, int64_t lResolutionUnit, int64_t lExtraCrop_Top,
                         int64_t lExtraCrop_Bottom, int64_t lExtraCrop_Left, int64_t lExtraCrop_Right,
                         int64_t lEdgeFill_Top, int64_t lEdgeFill_Bottom, int64_t lEdgeFill_Left,
                         int64_t lEdgeFill_Right, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                         int64_t* plBadPixelsCountA, int64_t* plBadPixelsCountB, int64_t* plDstWidth,
                         int64_t* plDstHeight, int64_t* plDstBytesPerLine, int64_t* plStatus);
