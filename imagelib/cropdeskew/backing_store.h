// The backing measurement of a page side and where it is kept: the side's half of
// CDCBackground (A front, B rear) and the padding colour.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// Measures the backing from the backing rows `background` (backgroundWidth ×
// backgroundLines) and the first backgroundLines rows of `image`, and stores it.
// fillColour: red, green, blue. Results: 1; 103 no usable backing (nothing stored);
// -4 an unsupported format; -2; -9 memory.
int cdcFindBackgroundColor(CDCBackground* bg, CDCIn* in, int32_t fullWidth, int32_t isRearSide,
                           int32_t doUseBackgroundLum, int32_t doUseBackgroundChr, int32_t doDetectSide,
                           int32_t isLinePair, const uint8_t* image, const uint8_t* background, int32_t depth,
                           int32_t channels, int32_t channelSeq, int32_t width, int32_t step, int32_t backgroundWidth,
                           int32_t backgroundStep, int32_t backgroundLines, int32_t xResolution, int32_t yResolution,
                           int32_t doPadColor, const int32_t* fillColour);

// Stores a measurement in the side's half. compLine (width values) is copied into a new
// pixel compensation; a line-pair line (lineSize values) is kept twice, the second copy
// for the compensated line. Returns 1, or -9 with the values stored so far kept.
int cdcSetBackgroundInfo(int32_t isRearSide, int32_t doDetectSide, int32_t doDetectHorizontal, int32_t isBgValid,
                         const int32_t* compLine, int32_t width, int32_t isLinePair, const int32_t* bgLine,
                         int32_t lineSize, CDCBackground* bg, CDCIn* in, int32_t backgroundVal, int32_t lumDiff,
                         int32_t lumVDiff, int32_t cbStep, int32_t crStep, int32_t chrDiff, int32_t valL,
                         int32_t valR, int32_t doPadColor, int32_t fillR, int32_t fillG, int32_t fillB);

// Sets DoPadColor; the colour only when doPadColor is 1 (low 8 bits).
void cdcSetPaddingInfo(CDCBackground* bg, int32_t doPadColor, int32_t r, int32_t g, int32_t b);
