// Group 4 (ITU-T T.6) code of the library's 1-bit results, delivered in place of the
// 1-bit image as bare code or as a single-strip TIFF file, its size in three bytes of
// NIDATA (OutImage.BW.G4SizeHighByte, G4SizeMedianByte, G4SizeLowByte).
#pragma once

#include <cstdint>
#include <vector>

#include "veltro/nidata.h"

// The code of `height` rows of `width` pixels (rows `stride` bytes apart, first pixel in
// the most significant bit, a set bit white) followed by the end-of-facsimile block,
// packed into bytes with the last one filled up with 0 bits. Throws std::bad_alloc.
std::vector<uint8_t> EncodeG4(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride);

// Replaces the block behind *ppDes (released with FreeMemory, NULL allowed) by a new
// block of the library allocator: OutImage.BW.Compression 1 the TIFF form, 2 bare code.
// Only *pWidth and *pHeight are read; lines of BytesPerLine bytes narrower than the
// width are coded as wide as they are. Returns 0, or with *ppDes, the image and the size
// bytes untouched: -4002 for another Compression or a block of 2^24 bytes or more (the
// size bytes cannot carry it), -4003 for a missing argument or an empty image, -4001
// when memory runs out.
int32_t SaveBWToG4Tiff(const uint8_t* pSrc, const uint32_t* pWidth, const uint32_t* pHeight,
                       uint16_t BytesPerLine, uint16_t XRes, uint16_t YRes, NIDATA* pNi, void** ppDes);

// Fills out[0..167] with the TIFF header of a Group 4 strip of codeLength bytes and
// copies the code behind it. -4003 for width, BytesPerLine or height below 1 or a NULL
// code; -4002 for samples other than 1 or 3 or bits other than 1, 8 or 24; nothing is
// written then. Returns 0.
int32_t WriteG4Tiff(const uint8_t* code, int32_t width, int32_t height, int32_t BytesPerLine,
                    uint16_t bits, uint16_t samples, uint32_t XRes, uint32_t YRes, uint8_t* out,
                    uint32_t codeLength);
