// The detection-only step: detection and output step back to back on a whole page,
// reporting angle, origin, size and cut corners but no image. The engine is reset at the
// end of every call.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

int32_t KZCropDeskewInfo(int64_t carrierSheet, int64_t enableBGColor, int64_t bgColor, int64_t bgThreshold,
                         int64_t detectCutCorners, const uint8_t* source, int64_t depth, int64_t channels,
                         int64_t channelSeq, int64_t width, int64_t height, int64_t bytesPerLine, int64_t xResolution,
                         int64_t yResolution, CDCBadPixels* report, float* angleOut, int64_t* originXOut,
                         int64_t* originYOut, int64_t* widthOut, int64_t* heightOut, int32_t* cutCornersOut);

// Returns the message code, status in *plStatus; plBadPixelsCount and plHaveCorners may
// be null.
int64_t cdcCropDeskewInfo(int64_t lCarrierSheet, int64_t lEnableBGColor, int64_t lBGColor, int64_t lBGThreshold,
                          int64_t lDoDetectCutCorners, const uint8_t* pSrcImage, int64_t lDepth, int64_t nChannels,
                          int64_t lChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight, int64_t lSrcBytesPerLine,
                          int64_t lSrcResolutionX, int64_t lSrcResolutionY, int64_t* plBadPixelsCount,
                          float* pfSkewedAngle, int64_t* plOriginX, int64_t* plOriginY, int64_t* plDstWidth,
                          int64_t* plDstHeight, int64_t* plHaveCorners, int64_t* plStatus);
