// Form-line removal of a black-and-white page (a clear bit is ink): the page becomes an
// 8-bit label plane, its objects are analysed, dense stacks of short strokes given
// back, and the plane packed into the output with erased line pixels as paper.
#pragma once

#include <cstdint>

// lineMask: bit 0 horizontal, bit 1 vertical lines. minLength: the shortest line to
// remove in pixels at 300 dpi, -1 none. *output NULL: the page is allocated
// (AllocateMemory, the caller frees it); otherwise it must hold height x bytesPerLine
// bytes. *outputBytesPerLine = bytesPerLine. 0; -4 for a null page or output, or a
// size the plane cannot describe; -2 out of memory (a block of any step that could not
// be had); another step's negative code. A page the driver allocated is freed again
// when a later step fails.
int32_t flrFormLinesRemoval(const uint8_t* page, int32_t width, int32_t height, int32_t bytesPerLine,
                            uint16_t resolution, uint8_t** output, uint16_t* outputBytesPerLine, uint8_t lineMask,
                            int16_t minLength);
