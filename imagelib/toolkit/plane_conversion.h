// Converters between packed bilevel rows (most significant bit first), 8-bit planes and
// three-byte colour pixels. Unpacked bilevel pixels are 128 (bit set) and 0. Where an
// output takes a storage mode: 1 the argument is the address of the caller's pointer, 2
// and 4 the caller's block with a capacity in bytes; other modes are refused with -4.
// Owner tag 2 takes blocks plainly instead of tracked.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// The destination takes the source's size and resolutions, 8 (24) bits and the given
// bytes per line; its block is re-taken (kind 1 tracked, kind 2 plain, others kept) and
// zeroed. Polarity 0 inverts the source rows in place first. -4 for a null image, a
// source that is not 1 bit or a row too short for the width; -2 when the block cannot be
// had (the old block stays).
ZRResult zrBitsToGray(int32_t pool, ZRImage* source, ZRImage* destination, int32_t bytesPerLine,
                      int32_t polarity);
ZRResult zrBitsToRgb(int32_t pool, ZRImage* source, ZRImage* destination, int32_t bytesPerLine,
                     int32_t polarity);

// Packs an 8-bit plane into bits, a bit clear where low <= pixel <= high; the rest of the
// destination rows stays 1. Mode 1 takes a block only when the caller's pointer is NULL.
ZRResult zrPackBitsOutsideRange(int32_t pool, const uint8_t* source, int32_t width, int32_t height,
                                uint16_t sourceBytesPerLine, uint16_t destinationBytesPerLine,
                                uint8_t low, uint8_t high, void* destination, int32_t capacity,
                                int32_t mode, ZROwnerTag tag);
// Packs a packed plane (row distance width) into back-to-back rows of (width + 7) / 8
// bytes, a bit set where low <= pixel <= high. *rowBytes is written first.
ZRResult zrPackBitsInRange(int32_t pool, uint8_t** destination, int32_t* rowBytes, const uint8_t* source,
                           int32_t width, int32_t height, int32_t low, int32_t high, ZROwnerTag tag);

// high where pixel > the low 16 bits of threshold (signed), else low.
ZRResult zrThresholdPlane(int32_t pool, const uint8_t* source, uint8_t** destination, int32_t width,
                          int32_t height, int32_t threshold, uint8_t low, uint8_t high, ZROwnerTag tag);
// 256 int32 counters of the plane's bytes; the table is a slot (mode 1) or a block.
ZRResult zrPlaneHistogram(int32_t pool, const uint8_t* source, int32_t width, int32_t height, void* table,
                          uint32_t capacity, int32_t mode, ZROwnerTag tag);
// (w0 b0 + w1 b1 + w2 b2 + sum / 2) / sum per pixel; -4 for a negative or all-zero set
// of weights.
ZRResult zrRgbToGray(int32_t pool, const uint8_t* source, void* destination, int32_t* capacity,
                     int32_t mode, int32_t width, int32_t height, int32_t w0, int32_t w1, int32_t w2,
                     ZROwnerTag tag);
