// The 100-dpi sample images the engine detects on. Scale factors are source pixels per
// sample pixel (resolution / 100). A factor with a fractional part (to two decimals)
// steps in 1/4096 pixel, else in whole pixels. Sample (r, j) reads the source at row
// (r × Y) >> shift and column (j × X) >> shift, through the column map when one is given
// (the column read in place of each source column).
//
// Results: 1; -2 wrong parameters (cdcGetResizeInfo: also a factor above 524287 or a
// size or origin beyond 32 bits, nothing written); -7 (size only) a sample size below 1; -9 memory; the
// failure code of cdcGetRGBChannelSequence for a bad channel count or sequence. Checks
// and allocations come before any plane is written.
#pragma once

#include <cstdint>

// Sample width and height for a source of width × height (carried lines included), and
// the sample rows that fall on the carried lines. The last sample keeps a right and a
// lower neighbour inside the source.
int cdcGetResizeInfo(int32_t width, int32_t height, int32_t carried, int32_t* sampleWidth, int32_t* sampleHeight,
                     int32_t* originOut, float xs, float ys);

// The strip's samples in one pass, the carried lines of the previous strip above it: the
// plain luminance plane, the one with the per-column compensation added (may be the same
// buffer; it then holds the compensated values), the chrominance magnitude of colour
// sources when asked, and, for a line-pair backing, the sampled background profiles.
// A line-pair backing samples vertical pairs of one column, else 2 × 2 blocks.
int cdcResizeFromTwoInputs(int32_t doChrominance, const uint8_t* carriedLines, const uint8_t* strip,
                           const uint16_t* columnMap, uint8_t* planeOrg, uint8_t* planeLum, float xs, float ys,
                           uint8_t* planeChr, const int32_t* pixelComp, int32_t isLinePair, const int32_t* lineBg,
                           int32_t* smpLineBg, const int32_t* lineComBg, int32_t* smpLineComBg,
                           int32_t cbStep, int32_t crStep, int32_t depth, int32_t channels, int32_t channelSeq,
                           int32_t width, int32_t carriedCount, int32_t lines, int32_t step, int32_t sampleWidth,
                           int32_t sampleHeight, int32_t pitch, int32_t sampleResolution);

// Luminance of 2 × 2 blocks of one image.
int cdcResize(const uint8_t* src, const uint16_t* columnMap, uint8_t* out, int32_t depth, int32_t channels,
              int32_t channelSeq, float xs, float ys, int32_t width, int32_t height, int32_t step,
              int32_t sampleWidth, int32_t sampleHeight, int32_t pitch, int32_t sampleResolution);

// R, G, B means of 2 × 2 blocks, three bytes a sample.
int cdcResizeRGB(const uint8_t* src, const uint16_t* columnMap, uint8_t* out, int32_t depth, int32_t channels,
                 int32_t channelSeq, float xs, float ys, int32_t width, int32_t height, int32_t step,
                 int32_t sampleWidth, int32_t sampleHeight, int32_t pitch, int32_t sampleResolution);

// Chrominance magnitude of single pixels with the offsets added; a gray or non-8-bit
// source returns 1 and writes nothing.
int cdcResizeChrominance(const uint8_t* src, const uint16_t* columnMap, uint8_t* out, int32_t cbOffset,
                         int32_t crOffset, int32_t depth, float xs, float ys, int32_t channels, int32_t channelSeq,
                         int32_t width, int32_t height, int32_t step, int32_t sampleWidth, int32_t sampleHeight,
                         int32_t pitch, int32_t sampleResolution);
