// Small working pictures of a page: 0/1 matrices on a sampling grid (with an automatic
// threshold pick), byte masks and 8-bit gray from 1-bit rasters, luminance and plain
// subsampling. Every result is a new zero-filled block the caller releases: matrices with
// FreeByteMatrix, buffers with FreeByteVector or FreeMemory.
// Rasters have tight lines unless a bytes-per-line argument is given: 1-bit rasters eight
// pixels a byte, leftmost in the most significant bit, (width + 7) / 8 bytes a line.
// Luminance is (19595 R + 38470 G + 7471 B) >> 16. Grids take whole steps only: W = width
// / step columns, H = height / step lines.
// Routines return 1 with their outputs written, or 0 with nothing written (memory refused,
// or a grid step or factor of 0 or less).
#pragma once

#include <cstdint>

inline uint8_t Luma(uint32_t r, uint32_t g, uint32_t b)
{
    return uint8_t((19595 * r + 38470 * g + 7471 * b) >> 16);
}

// 0/1 matrix (height / vStep) x (width / hStep) of the pixels' bits, anchored at the
// bottom right: row R - 1 - k samples line height - 1 - k vStep, column W - 1 - j pixel
// width - 1 - j hStep. `unused` (callers pass the bytes per line) is ignored.
int32_t BWImageToBitMatrix(const uint8_t* src, uint64_t unused, uint8_t*** out, uint64_t width,
                           uint64_t height, uint16_t vStep, uint16_t hStep);
// 0/1 matrices anchored at the top left: 1 where (R + G + B) / 3, or the gray, lies above
// the threshold; threshold 0 picks one with the histogram pickers below (its low byte).
int32_t ColorImageToBitMatrix(const uint8_t* src, uint8_t*** out, uint64_t width, uint64_t height,
                              uint8_t threshold, uint16_t vStep, uint16_t hStep);
int32_t GrayImageToBitMatrix(const uint8_t* src, uint8_t*** out, uint64_t width, uint64_t height,
                             uint8_t threshold, uint16_t vStep, uint16_t hStep);

// Threshold 0..255 from the histogram of the grid lines 0, vStep, ... and columns 0,
// hStep, ...: the nearly empty bin (under 0.16 % of the samples) nearest to the mean of the
// dominant quarter of the levels, at or above it when the dark quarter dominates, at or
// below it otherwise. The colour picker counts level 128 with 64..127, the gray picker
// with 128..191. An empty grid (a size or step of 0) answers 64.
int32_t ColorHistogramThreshold(const uint8_t* src, uint64_t width, uint64_t height, uint16_t vStep,
                                uint16_t hStep);
int32_t GrayHistogramThreshold(const uint8_t* src, uint64_t width, uint64_t height, uint16_t vStep,
                               uint16_t hStep);

// Byte mask of ((width rounded down to 8) / factor) x (height / factor): 0xFF where the
// bit of pixel j factor on line i factor is set.
int32_t BWImageToByteMask(const uint8_t* src, uint8_t** out, uint64_t width, uint64_t height,
                          uint64_t bytesPerLine, uint64_t* outWidth, uint64_t* outHeight, int32_t factor);
// 8-bit gray of width x height: a set bit gives 0, a clear bit 255, and so does a pixel
// whose byte lies beyond the line's bytes.
int32_t BWImageToGray(const uint8_t* src, uint64_t bytesPerLine, uint8_t** out, uint64_t width,
                      uint32_t height);
// The same on the grid of pixel j factor, line i factor: (width / factor) x (height / factor).
int32_t BWImageToGrayScaled(const uint8_t* src, uint64_t bytesPerLine, uint8_t** out, uint64_t width,
                            uint64_t height, uint64_t* outWidth, uint64_t* outHeight, int32_t factor);

// Luminance of R, G, B pixels on the grid anchored at the bottom right, (width / factor) x
// (height / factor).
int32_t RGBImageToLuma(const uint8_t* src, uint8_t** out, uint64_t width, uint64_t height,
                       uint64_t* outWidth, uint64_t* outHeight, int32_t factor);
// Luminance of every pixel, in order.
int32_t RGBToLuma(const uint8_t* src, uint8_t** out, uint32_t width, uint32_t height);

// Note the order: height before width. Grid anchored at the bottom right.
int32_t SubsampleGray(const uint8_t* src, uint64_t height, uint64_t width, uint8_t** out,
                      uint64_t* outHeight, uint64_t* outWidth, int32_t factor);
int32_t SubsampleRGB(const uint8_t* src, uint64_t height, uint64_t width, uint8_t** out,
                     uint64_t* outHeight, uint64_t* outWidth, int32_t factor);

// (byte >> (bit mod 32)) & 1.
int32_t GetBitOfByte(int32_t bit, uint8_t byte);
