// The header of a JFIF stream as the JPEG crop reads it: the positions of its SOF0
// height field, DRI interval and SOS segment, and its header facts read from the header
// alone, so that the entropy-coded data is never parsed just to learn the page's size.
#pragma once

#include "imagelib/services/result_codes.h"

#include <cstdint>

struct CropStreamHeader {
    int64_t bits, width, height, xRes, yRes, mcus;
    int64_t blocks;       // 8 x 8 blocks the frame is coded in, at least
    uint32_t heightPos;   // SOF0 height field
    int64_t driPos;       // DRI interval value, -1 for none
    uint32_t sosPos;      // SOS marker
    uint32_t headerEnd;   // behind the SOS segment
};

// false when no SOF0 and SOS lie within the first `window` bytes; *fail then holds
// (-4002, -1007), or the header reader's failure.
bool readCropStreamHeader(const uint8_t* p, uint32_t size, uint32_t window, CropStreamHeader* h, ImageResult* fail);
