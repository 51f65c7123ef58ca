// Keeps a side's backing values in step with the scanner from strip to strip: the mean
// of a band of backing a quarter inch above the document's top corner (1.6 inch wide,
// 0.15 inch high, leaving out the middle half inch of the page and bad pixel columns)
// is blended into backgroundVal, backgroundValL and backgroundValR, 40 % old, 60 %
// measured. Not on line-pair backings, in page mode, on a page's first strip, or with too
// little backing above the document.
//
// The top corner (CroppingInfo's T point) is in source pixels of the current strip, rows
// above it negative; the bottom shift is the side's dTopOffset (inches).
//
// Results: 1 (also when it does not apply or nothing was near the backing); 103 no band
// could be taken; -2 a bad channel sequence or a missing record. Nothing changes unless
// the result is 1.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

constexpr int kCdcNoBandAbove = 103;

int cdcBgCompensation(CDCBackground* bg, const CDCIn* in, const CDCInfo* info, const uint8_t* src, int32_t depth,
                      int32_t channels, int32_t channelSeq, int32_t width, int32_t height, int32_t bytesPerLine);
