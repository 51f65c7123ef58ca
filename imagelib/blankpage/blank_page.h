// Blank-page detection: blank_page2 decides by the estimated Group 4 code size
// (OutImage.RefBlankSize not 0) or by a histogram analysis of a 50-dpi thumbnail.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Results of blank_page2.
enum BlankPageResult : int32_t {
    kBlankNotBlank = 0,
    kBlankBlank = 1,
    kBlankNoMemory = 2,        // code-size method
    kBlankModeError = 3,       // a depth other than 1, 8, 24 or 32 bits (small pages: 1, 8 or 24)
    kBlankBadSize = -4007,     // width or height 0 or less, resolution below 50
};

// pSrc: height rows of width pixels at mode 1, 8, 24 (R, G, B) or 32 bits (layout from
// InImage.ScanMode 8 or 16); 1-bit rows BytesPerLine bytes apart (0: (width + 7) / 8),
// the others tight. user: the sensitivity OutImage.BlankThreshold; gamma is not read.
// Returns a BlankPageResult, or -4000 / -4001 from the histogram method.
int32_t blank_page2(const uint8_t* pSrc, int32_t BytesPerLine, int32_t width, int32_t height,
                    int32_t resolution, uint8_t mode, double user, double gamma, NIDATA* pNi);

// The code-size test: 1 blank when the estimated Group 4 size (bits + EOFB) / 8 + 187 is
// below OutImage.RefBlankSize, else 0; counting stops once the estimate passes the
// reference. mode 1: rows of InImage.BytesPerLine bytes (0: tight), exactly *w pixels
// each; any other mode: the first *w x *h bytes, one a pixel. -4001 when memory runs out.
int32_t statistics2(const uint8_t* output, const int32_t* w, const int32_t* h, int32_t resolution, uint16_t mode,
                    const NIDATA* pNi);

// Bytes a 1-bit row of `width` pixels takes at the caller's stride: the stride, or the
// tight size when the stride is 0; and the pixels such rows hold.
uint32_t OneBitStride(uint32_t bytesPerLine, uint32_t width);
uint32_t OneBitWidth(uint32_t stride, uint32_t width);
