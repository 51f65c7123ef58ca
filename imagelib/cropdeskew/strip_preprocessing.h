// The preprocessing of one strip of a page, after the backing was measured: the
// calibration line and bad pixel columns, the 100-dpi sample images (the strip with the
// rows carried from the side's top extension above it), the edge map with its 16-pixel
// margin, the switching mask, and a first document position in the side's CDCInfo.
//
// Results: 1; 2 a strip under 0.8 inch either way (nothing made); 102 no edge found
// (the position is the whole sample area); -4 wrong arguments; -9 memory; the failure
// codes of the resizers and edge operations. Failures other than 2 and -4 set the side's
// error mark so its next call measures the backing again.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// badPixels may be null; adaptive and zoneMask are the side's bad-pixel settings,
// detectSideRange the side search band in inches.
int cdcPreprocessing(CDCBadPixels* badPixels, CDCBackground* bg, CDCIn* in, CDCInfo* info, int32_t adaptive,
                     uint8_t zoneMask, double detectSideRange, const uint8_t* image, int32_t depth, int32_t channels,
                     int32_t channelSeq, int32_t width, int32_t height, int32_t step);

// The column-flag block of the layout the preprocessing keeps in CDCIn: per column a flag
// (255) with `pad` zero flags at each side, then a 16-bit column map reaching pad
// columns beyond each end (0 to the left, width - 1 to the right). Returns the block,
// or null without memory.
uint8_t* cdcNewColumnBlock(int32_t width, int32_t pad, uint8_t** flagsOut, uint16_t** mapOut);
