// The automatic colour dropout: finds the page background and the colours to drop
// (by detection, presets or the caller's list) and delivers gray or 1-bit output.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// mode 1..3 red, green, blue printing; 4 the caller's colours (R, G, B triplets in
// `colours` ended by 255, 255, 255, at most five); 5 the dominant printing colour.
// speed 2 fast, 0 quality. *pDes NULL: allocated here (gray width x height, 1-bit
// height x (width / 8)) and released again on failure; a caller's buffer is written and
// never released. Writes OutImage.ImageWidth and ImageHeight. Returns 0, 1 when every
// drop colour is the background, -4001 memory, -4002 mode or output kind, -4003 a bad
// colour list, -4005 no background, -4007 an empty page, or a failure passed on.
int64_t AutoColorDropout(const uint8_t* pSrc, int32_t width, int32_t height, int32_t resolution, int32_t mode,
                         int32_t speed, const uint8_t* colours, uint8_t** pDes, NIDATA* pNi, int64_t* pStatus);

// Per byte: 255 where either image is above 244, else the larger value.
int64_t AutoColorDropout_MaxGray(const uint8_t* a, int32_t width, int32_t height, const uint8_t* b, uint8_t** out);

// One colour channel of the page as gray, for the channel-only output: Gray.ColorFilter
// 1, 2 or 3 picks R, G or B, another non-zero value R; with no filter the weighted mean
// of wR, wG, wB (the luminance when they are all 0). 8-bit input is copied as it is.
// Nothing is written without a destination or source. Sets ImageWidth and ImageHeight
// to Pixel and Line; returns 0.
int64_t AutoColorDropout_Color2Gray(uint8_t* dst, const uint8_t* src, int32_t wR, int32_t wG, int32_t wB,
                                    NIDATA* pNi);
