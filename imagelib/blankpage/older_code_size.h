// The code-size steps of the older blank-page entry: the document area of a page (crop) or
// of a two-level matrix (crop2D), a simplified Group 4 count of a matrix (DoG4Coding) and the
// block-binarised code count of a gray page (statistics).
#pragma once

#include <cstdint>

// Document area from step1 sampled rows and columns whose mean brightness (crop: mode 8
// gray or 24 colour, the column entry of colour the sum of the three channel means) or
// whose sum (crop2D, mode 8 only) is above 36; a search that finds nothing keeps the old
// value, then an empty row or column range is widened to the whole page. Other modes only
// widen (crop) or change nothing (crop2D). 1, or 2 when a profile cannot be had.
int32_t crop(const uint8_t* input, uint64_t w, uint64_t h, int32_t resolution, uint16_t mode, int32_t step1);
int32_t crop2D(uint8_t** input, uint64_t w, uint64_t h, int32_t resolution, uint16_t mode, int32_t step1);

// Bits of the simplified Group 4 code of the matrix rows istr <= row < iend, columns
// jstr <= column < jend of the document area (clamped to the matrix); 1 when below
// ReferenceSize, else 0. Colour 1 is coded white, 0 black. 2 when memory runs out.
int32_t DoG4Coding(uint8_t** BWgray, uint64_t width, uint64_t high, uint64_t ReferenceSize);

// The page (mode 1: exactly width x high bits, a set bit light; else width x high bytes)
// binarised block by block, its two-dimensional code counted and held against the page's
// size: 1 blank, 0 not blank, 2 when memory runs out.
int32_t statistics(const uint8_t* page, const uint64_t* width, const int32_t* high, int32_t resolution,
                   uint16_t mode);

// Bits of the code of the count variant shared by DoG4Coding and statistics.
uint32_t OlderVerticalBits(uint32_t distance);  // 0..3
