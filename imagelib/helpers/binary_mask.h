// Operations on 8-bit masks whose pixels are 0 or 255 (tight lines, the width is also the
// bytes per line) and on rectangles of 8-bit rasters.
#pragma once

#include <cstdint>

// 3 x 3 passes with value v (0 or 255), o the other value. The neighbours of a pixel are
// those of its 3 x 3 block inside the image (eight, five on an edge, three in a corner,
// fewer in an image one pixel wide or high). The destination's first dstWidth x
// dstHeight bytes are filled with v, then each source pixel goes to the same position:
// Erode turns a v pixel with an o neighbour into o, Dilate an o pixel with a v neighbour
// into v; every other pixel (values besides 0 and 255 too) is copied. Positions beyond
// the destination's area are not written. Erode with v equals Dilate with o.
// Returns 0; SS_NOTSUPPORT (-4002) for another v, after filling with its low byte.
int32_t BinaryErode3x3(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t dstWidth,
                       int32_t dstHeight, int32_t v);
int32_t BinaryDilate3x3(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t dstWidth,
                        int32_t dstHeight, int32_t v);

// polarity 0: 255 where p >= threshold, else 0; other polarity: 255 where p < threshold.
// *ratio = zeros / 255s, or 1.0 when no pixel became 255. Returns 0.
int32_t ThresholdToMask(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t threshold,
                        int32_t polarity, double* ratio);

// Fills the rectangle [left, right) x [top, bottom): mode 8 with 128; otherwise with 0
// (and *filled = 1) when it has no 255 pixels or more than 3 % of its 0 and 255 pixels
// are 0, else with 255 (a share above 0 sets *mode to 1). *filled starts at 0; an empty
// rectangle only sets it to 1. Returns 0.
int32_t FillRectByContent(uint8_t* mask, int32_t bytesPerLine, int32_t unused, int32_t left, int32_t top,
                          int32_t right, int32_t bottom, int32_t* filled, int32_t* mode);

// Copies `lines` lines of `bytes` bytes, starting at byte `offset` of line `firstLine`,
// one after the other into a tight destination. Returns 0.
int32_t CopyRect(const uint8_t* src, int32_t bytesPerLine, int32_t unused, uint8_t* dst, int32_t bytes,
                 int32_t lines, int32_t offset, int32_t firstLine);

// Same size: mode 1 copies; other modes make a 1-bit image with Gray2BW at 128 (lines of
// (width + 7) / 8 bytes, background bits clear). Another size: mode 1 resamples with
// 10-bit weights and one step for both axes (width / newWidth), reading only inside the
// source; other modes do nothing. out holds newWidth x newHeight bytes.
// Returns 0; SS_LOWMEMORY (-4001) when the position tables cannot be had.
int32_t ResizeGray8(const uint8_t* src, int32_t width, int32_t height, uint8_t* out, int32_t newWidth,
                    int32_t newHeight, int32_t mode);
