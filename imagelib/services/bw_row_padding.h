// The bits of a 1-bit row past the page's last pixel are no page: every 1-bit output
// leaves them white (set, the library's paper), whatever its row length, so that no
// reader of the raw rows, and no decoder of their Group 4 code, which is coded as wide as
// the rows, sees ink past the page's width. The row makers (the packers of
// colour_conversion.h and the quarter turns of rotation.h) end each row here.
#pragma once

#include <cstdint>
#include <cstring>

// Sets the bits of `row` (rowBytes bytes) past its first `pixels` pixels.
inline void WhitenBitsPastWidth(uint8_t* row, uint64_t pixels, uint64_t rowBytes)
{
    uint64_t b = pixels / 8;
    if (b >= rowBytes) return;
    if (pixels % 8) row[b++] |= static_cast<uint8_t>(0xFF >> (pixels % 8));
    std::memset(row + b, 0xFF, static_cast<size_t>(rowBytes - b));
}
