// The carrier-sheet detection and output of one side, as the detection-only step calls
// them. Until the carrier-sheet layer provides them they answer "not supported".
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_records.h"

int32_t KZCarrierSheet(CDCSSettings* settings, const CDCRequest* request, const CDCSideRequest* sideRequest,
                       const uint8_t* pSrc, int64_t width, int64_t height, int64_t bytesPerLine, int64_t depth,
                       int64_t channels, int64_t channelSeq, int64_t xResolution, int64_t yResolution, void* outPlace,
                       CDCBadPixels* report, float* angleOut, int64_t* requestLinesOut, int64_t* originXOut,
                       int64_t* originYOut, int64_t* widthOut, int64_t* heightOut);

int32_t KZReadCDCSImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t* pDst, int32_t depth, int32_t channels,
                        int32_t srcChannelSeq, int32_t dstChannelSeq, int32_t width, int32_t height,
                        int32_t requestHeight, int32_t srcBytesPerLine, int32_t dstBytesPerLine, int64_t* widthOut,
                        int64_t* heightOut, int32_t* cutCornersOut);
