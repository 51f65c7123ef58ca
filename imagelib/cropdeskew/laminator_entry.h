// Cutting a fixed-size document out of a laminator pocket, or an identity card out of
// its scan, from a whole image. Lengths are in inches.
#pragma once

#include <cstdint>

// mode 0 laminator pocket, 1 identity card, 3 identity card with margin, 2 no search.
// found and the rectangle are required. Clip (or mode 0) keeps the rectangle inside the
// image. Results: 1; 106 a rectangle that leaves nothing of the image; -2; -4; or a
// search's failure. Any result but 1 gives the whole image as rectangle.
int32_t KZLaminatorFixedSize(double dDocLong, double dDocShort, double dDetectBorderL, double dDetectBorderS,
                             const uint8_t* source, int64_t depth, int64_t channels, int64_t channelSeq,
                             int64_t width, int64_t height, int64_t bytesPerLine, int64_t xResolution,
                             int64_t yResolution, int64_t* foundOut, int64_t* xOut, int64_t* yOut, int64_t* sizeXOut,
                             int64_t* sizeYOut, int32_t clip, int32_t mode);

// The found rectangle (or, with lDoSetSize, the set size centred on it) copied into
// *pDst, allocated here when it holds null. Returns the message code, status in
// *plStatus.
int64_t cdcLaminatorFixedSize(const uint8_t* pSrc, uint8_t** pDst, int64_t lSrcBitsPerPixel, int64_t lSrcChannelSeq,
                              int64_t lSrcWidth, int64_t lSrcHeight, double dDocLong, double dDocShort,
                              double dDetectBorderL, double dDetectBorderS, int64_t lSrcBytesPerLine,
                              int64_t lDstChannelSeq, int64_t lDoSetDstBytesPerLine, int64_t lSetDstBytesPerLine,
                              int64_t* plDstWidth, int64_t* plDstHeight, int64_t lResolutionX, int64_t lResolutionY,
                              int64_t lType, int64_t lDoSetSize, int64_t lSetWidth, int64_t lSetHeight,
                              int64_t* plStatus);

// The rectangle cdcLaminatorFixedSize would cut, without copying it: found (0 or 1) and
// the rectangle, clipped to the image when clip is set; all zero after a failure. The
// optional outputs are plDoGetDoc and plDstY. Returns the message code, status in
// *plStatus. Nothing in the library calls it.
int64_t cdcGetLaminatorFixedSize(const uint8_t* pSrc, int64_t lSrcBitsPerPixel, int64_t lSrcChannelSeq,
                                 int64_t lSrcWidth, int64_t lSrcHeight, int64_t lSrcBytesPerLine, double dDocLong,
                                 double dDocShort, double dDetectBorderL, double dDetectBorderS, int64_t* plDoGetDoc,
                                 int64_t* plDstX, int64_t* plDstY, int64_t* plDstSizeX, int64_t* plDstSizeY,
                                 int64_t lResolutionX, int64_t lResolutionY, int32_t clip, int64_t lType,
                                 int64_t* plStatus);
