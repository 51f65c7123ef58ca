// The output image with the scan backing switched: made as cdcGetOutputImage makes it,
// except that every pixel inside the source is first told apart as document or backing
// (see backing_classifier.h), and backing gets the fill colour with mask 0. The sample
// images and edge map first grow by the look-ahead lines when the backing is a line pair.
//
// Results: those of cdcGetOutputImage; in addition the code of a failed look-ahead
// sample step after a complete output (outside noise mode), or of a failed region-edge
// step with no output and the side's failure mark left as it was.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

int cdcGetOutputImageWithBgSwitch(CDCBackground* pBg, CDCIn* pIn, CDCInfo* pInfo, CDCDocInfo* pDoc, CDCOut* pOut,
                                  const uint8_t* pSrc, uint8_t* pDst, int32_t nBits, int32_t nSrcChannels,
                                  int32_t nSrcChannelSeq, int32_t nDstChannels, int32_t nDstChannelSeq,
                                  int32_t nSrcWidth, int32_t nSrcHeight, int32_t nSrcBytesPerLine,
                                  int32_t nDstBytesPerLine);
