// The codec's JFIF wrapper for JPEG data delivered in chunks, such as the strips of a
// page that a scanner compresses itself: the first chunk reserves room for the header,
// each further chunk follows behind a restart marker (restart interval above 0) or
// directly, and the finishing call writes the header in front. The record is the
// collector's (jpg_jfif_chunks.h); its sampling code is 0 (1x1), 16 (2x1), 32 (1x2) or 48
// (2x2) for the luminance factors.
#pragma once

#include <cstdint>

#include "imagelib/jpeg/jpg_jfif_chunks.h"

// Results besides 1 (success).
enum : int32_t {
    JPGJFIF_WRONG_PARAMETER = -2,
    JPGJFIF_NOT_SUPPORTED = -4,
    JPGJFIF_WRONG_SEQUENCE = -6,
    JPGJFIF_NO_MEMORY = -9,
};

// Appends a chunk of lLength bytes (0: none); a non-zero lFinish then writes the header,
// and pState->pJFIF / nJFIFSize give the stream. 1, -2, -6 or -9; -2 also for a chunk with
// a header of its own that is not a restart interval of the page's coding.
int32_t jpgJFIFWrite(_JFIF* pState, const uint8_t* pChunk, int32_t lLength, int32_t lFinish);
// MCUs of one strip of lStripHeight lines (a multiple of 16) into *plCount. 1; -4 for
// one-bit data; -2 for bad arguments (count 0) or a count above 65535 (count stored).
int32_t jpgJFIFGetDRI(int32_t lSampling, int32_t lBitsPerPixel, int32_t lWidth, int32_t lStripHeight, int32_t* plCount);
// Frees the buffer and zeroes the record; null is ignored.
void jpgJFIFFree(_JFIF* pState);
