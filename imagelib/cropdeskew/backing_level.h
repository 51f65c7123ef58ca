// The backing's measurements on the first strip of a page side: its colour cast, its
// level with the side levels, the luminance and chrominance differences that tell a
// document from it, and the test for a black plate. Images are 8-bit interleaved with
// 1, 3 or 4 channels; colour luminance here is (306 R + 601 G + 116 B) >> 10.
#pragma once

#include <cstdint>

// Cb and Cr steps that move the backing's most frequent colour to neutral, from every
// pixel outside a central band of 0.5 inch. Gray images give 0 and 0. Results: 1; -2.
int cdcGetWBPoint(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                  int32_t lines, int32_t step, int32_t xResolution, int32_t yResolution, int32_t* cbStepOut,
                  int32_t* crStepOut);

// Level, side levels and thresholds from the backing rows `background` (reduced to
// 100 dpi), and the chrominance threshold from the first backgroundLines rows of `image`.
// Results: 1; 103 no usable backing or no threshold found (outputs keep their start
// values); the resizers' failure codes.
int cdcGetBackgroundValue(int32_t fullWidth, int32_t doUseBackgroundLum, int32_t doUseBackgroundChr,
                          int32_t doDetectSide, int32_t cbStep, int32_t crStep, const uint8_t* image,
                          const uint8_t* background, const uint16_t* columnMap, int32_t depth, int32_t channels,
                          int32_t channelSeq, int32_t width, int32_t step, int32_t backgroundWidth,
                          int32_t backgroundStep, int32_t backgroundLines, int32_t xResolution, int32_t yResolution,
                          int32_t* doDetectHorizontalOut, int32_t* isBgValidOut, int32_t* backgroundValOut,
                          int32_t* valLOut, int32_t* valROut, int32_t* lumDiffOut, int32_t* lumVDiffOut,
                          int32_t* chrDiffOut, float* sideShareOut);

// A black plate: enough dark pixels in bands of bandRatio inch along the four edges
// whose mean is at most blackLevel. Results: 1 (also when nothing is found); -2.
int cdcCheckBlackBackground(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                            int32_t lines, double bandRatio, double darkShare, int32_t step, int32_t xResolution,
                            int32_t yResolution, int32_t* isBgValidOut, int32_t* backgroundValOut,
                            int32_t* valLOut, int32_t* valROut, int32_t blackLevel, int32_t margin);
