// Fixed-threshold conversions of gray or colour lines to 1-bit lines, and colour to
// 8-bit gray. They work line by line on the caller's buffers and allocate nothing.
// 1-bit lines: eight pixels a byte, the first pixel in the most significant bit, a set
// bit for white (value at or above the threshold).
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// One row of `pixels` 8-bit pixels into outBytes bytes (pixels past them are cut); the
// bits past the pixels are white (bw_row_padding.h).
void PackGrayRow(uint8_t* out, const uint8_t* in, int64_t pixels, int64_t outBytes, uint8_t threshold);

// Packs `lines` rows of 8-bit pixels (inBytes pixels a row, rows inBytes apart) into
// rows of outBytes bytes, as PackGrayRow. `background` is only logged: the bits past a
// row's pixels are white whatever it says. Returns 0.
int64_t Gray2BW(uint8_t* dst, const uint8_t* src, int64_t lines, int64_t inBytes,
                int64_t outBytes, uint8_t threshold, uint8_t background);

// The same over 3-byte pixels (inBytes / 3 pixels a row), comparing one byte of each:
// offset 1 for filter 2, offset 2 for filter 3, offset 0 for any other filter.
// `background` is only logged, as for Gray2BW.
int64_t Color2BW(uint8_t* dst, const uint8_t* src, int64_t lines, int64_t inBytes,
                 int64_t outBytes, uint8_t threshold, uint8_t background, uint8_t filter);

// 8-bit input: copies Pixel x Line bytes. Otherwise reads tight R, G, B pixels and
// writes Pixel gray bytes a line: filter 0 (3R + 6G + B) / 10, 2 G, 3 B, other R.
// Sets OutImage.ImageWidth/ImageHeight. A NULL buffer or record does nothing. Returns 0.
int64_t Color2Gray(uint8_t* dst, const uint8_t* src, NIDATA* pNi);
