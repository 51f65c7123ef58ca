// Filling the four edges of a whole image: the dark rim along each edge, up to its
// margin, repainted with the paper colour. Margins are in inches.
#pragma once

#include <cstdint>

// Each margin is taken within 0.02 .. 0.5 inch. Returns the erosion's result, or -2, -4.
int32_t KZEdgeClean(int32_t adaptive, uint8_t* image, int64_t depth, int64_t channels, int64_t channelSeq,
                    int64_t width, double fillTop, double fillLeft, double fillRight, double fillBottom, int64_t height,
                    int64_t bytesPerLine, int64_t xResolution, int64_t yResolution);

// Copies the source into *pDst (allocated here when it holds null) and cleans its edges.
// Returns the message code, status in *plStatus.
int64_t cdcEdgeClean(int64_t lAdaptiveMode, const uint8_t* pSrc, uint8_t** pDst, int64_t lSrcBitsPerPixel,
                     int64_t lSrcChannelSeq, int64_t lDstChannelSeq, double dEdgeFill_Top, double dEdgeFill_Bottom,
                     double dEdgeFill_Left, double dEdgeFill_Right, int64_t lWidth, int64_t lHeight,
                     int64_t lSrcBytesPerLine, int64_t lDoSetDstBytesPerLine, int64_t lSetDstBytesPerLine,
                     int64_t lResolutionX, int64_t lResolutionY, int64_t* plStatus);
