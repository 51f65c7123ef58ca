// Masked 3 x 3 operations on 8-bit one-channel images: an edge detector, a saturating
// difference, dilation and erosion with repeat counts, closing and opening. A pixel is
// processed only where its mask byte is not 0; a NULL mask, or a mask bytes-per-line
// of 0 or less, means every pixel. Every image has its own bytes per line, which must
// hold the width. Results: 1 done, -2 wrong parameters, -9 out of memory.
#pragma once

#include <cstdint>

// ORs bit into the destination where the 3 x 3 gradient (column or row sums) exceeds
// 3 x threshold; the border and the pixels below the threshold keep their value.
int cdcEdgeDetection_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width,
                         int height, int sourceBytesPerLine, int destinationBytesPerLine,
                         int maskBytesPerLine, int threshold, int bitValue);

// first - second where first > second, else 0, for each of the bytes of a pixel.
int comSub3x3_M(const uint8_t* first, const uint8_t* second, const uint8_t* mask, uint8_t* destination,
                int bytesPerPixel, int width, int height, int firstBytesPerLine, int secondBytesPerLine,
                int maskBytesPerLine, int destinationBytesPerLine);

// 3 x 3 maximum (minimum) repeated count times; neighbours with a clear mask byte do not
// take part and such pixels are not written. A count of 0 or less copies the masked
// pixels. The destination may be the source. The width must be at least 2.
int comDilate3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                     int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count);
int comErode3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                    int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count);
// Dilation then erosion in place (closing), or erosion then dilation (opening).
int comClose3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                    int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count);
int comOpen3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                   int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count);

// Results shared with the edge regions.
constexpr int kComDone = 1;
constexpr int kComBadParameters = -2;
constexpr int kComNoMemory = -9;
