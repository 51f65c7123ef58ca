// The straightened, cropped output image of a detected document: every output pixel
// turned back by the measured angle into the strip, the lines kept above it and the
// look-ahead lines below it, sampled bilinearly, and written in one of four quarter-turn
// orientations. Positions outside the available lines or columns get the fill colour (the
// backing value, the request's colour, or noise around the document's own colour). An
// output mask, when kept, tells padded (0), near a dark backing (128) and other document
// pixels (255) apart.
//
// Results: 1; -102 the request wants no output; -7 no output size; -2 bad arguments or
// channel layout; -9 memory. A failure marks the side for a fresh start and still moves
// the bottom positions past the look-ahead lines.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

int cdcGetOutputImage(CDCBackground* pBg, CDCIn* pIn, CDCInfo* pInfo, CDCDocInfo* pDoc, CDCOut* pOut,
                      const uint8_t* pSrc, uint8_t* pDst, int32_t nBits, int32_t nSrcChannels, int32_t nSrcChannelSeq,
                      int32_t nDstChannels, int32_t nDstChannelSeq, int32_t nSrcWidth, int32_t nSrcHeight,
                      int32_t nSrcBytesPerLine, int32_t nDstBytesPerLine);
