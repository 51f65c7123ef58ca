// The output step of one page side: the straightened, cropped image made from the
// source lines, then the laminator fixed-size cut-out, the margin trim, the dark-rim
// erosion and the cut-corner test, the backing compensation, and the end of the page in
// the engine's records.
#pragma once

#include <cstdint>

// Results: 1 done, another positive code of a producer, -2, -4, -102 no output image, or
// a collaborator's failure. pSrc and pSrcReq may be null (no backing compensation, no
// lines kept for the next page); pDst may be null when the detection asked for no output.
// The out-places are optional. A result of 0 or less (except a call refused for its
// format or buffer) marks the side so that its next detection measures the backing
// again.
int32_t KZReadCDCImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t* pDst, int32_t depth, int32_t channels,
                       int32_t srcChannelSeq, int32_t dstChannelSeq, int32_t width, int32_t height,
                       int32_t requestHeight, int32_t srcBytesPerLine, int32_t dstBytesPerLine, int64_t* widthOut,
                       int64_t* heightOut, int32_t* cutCornersOut);

// The entry of the output step after cdcCropDeskewCont. *pDst is allocated here when it
// holds null (the caller frees it with the library's allocator) and released again on a
// failure. The rows come back to back. Both sticky mode flags are clear afterwards.
int64_t cdcReadImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t** pDst, int64_t lSrcBitsPerPixel,
                     int64_t lSrcChannelSeq, int64_t lDstChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight,
                     int64_t lSrcHeightReq, int64_t lSrcBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                     int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus);
