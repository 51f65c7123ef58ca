// The carrier-sheet layer's side call and its two output steps. A duplex sheet is run
// front first, then rear; the front starts a new sheet and keeps the recognition for the
// rear. In merge mode each side is read into its slot and the rear's call gives the
// merged page's size, fetched with KZReadCDCSMergeImage.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// The carrier-sheet part of a request (read only).
struct CDCSRequest {
    int64_t nIsDuplex = 0;  // only 1 counts as duplex
    int64_t nRearRotateAngle = 0;
    int64_t CarrierSheetType = 0;  // 32 or more counts as 0
    int64_t nFrontVerticalNoFlip = 0;
    int64_t nFrontRotateAngle = 0;
};

constexpr int kCdcsWrongSequence = -6;
constexpr int kCdcsNoOutputImage = -102;

// One side. Results: 1; 104 merge mode awaits the other side; another positive result
// of the engine's detection (the side passes through unchanged); -2, -4, -9, -102 or a
// failure of a called step. plOutputReady, pBadPixels, pfSkewedAngle and the line and
// origin out-places may be null; plDstWidth and plDstHeight are required.
int32_t KZCarrierSheet(const CDCSRequest* pCSRequest, const CDCRequest* pRequest, const CDCSideRequest* pSideRequest,
                       const uint8_t* pSrc, int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine,
                       int64_t lBitsPerChannel, int64_t lChannels, int64_t lChannelSeq, int64_t lXResolution,
                       int64_t lYResolution, int64_t* plOutputReady, CDCBadPixels* pBadPixels, float* pfSkewedAngle,
                       int64_t* plSrcRequestLines, int64_t* plOriginX, int64_t* plOriginY, int64_t* plDstWidth,
                       int64_t* plDstHeight);

// One side's image when the sides are not merged (-6 in merge mode); a passed-through
// side is copied unchanged.
int32_t KZReadCDCSImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t* pDst, int32_t depth, int32_t channels,
                        int32_t srcChannelSeq, int32_t dstChannelSeq, int32_t width, int32_t height,
                        int32_t requestHeight, int32_t srcBytesPerLine, int32_t dstBytesPerLine, int64_t* widthOut,
                        int64_t* heightOut, int32_t* cutCornersOut);

// The merged page from both slots (-6 outside merge mode); both slots are emptied. The
// size out-places receive the merged size on every path.
int32_t KZReadCDCSMergeImage(uint8_t* pDst, int64_t lDstChannelSeq, int64_t lDstBytesPerLine, int64_t* plDstWidth,
                             int64_t* plDstHeight);
