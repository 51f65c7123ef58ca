// The sampling grids of the image samplers. Both walk whole steps only.
#pragma once

#include <cstdint>

// Bottom-right anchor: output (H - 1 - k, W - 1 - j) samples line height - 1 - k stepY
// and pixel width - 1 - j stepX. Calls put(outLine, outColumn, line, pixel).
template <class Put>
void ForEachBottomRight(uint64_t width, uint64_t height, uint64_t stepY, uint64_t stepX, Put put)
{
    const uint64_t W = width / stepX, H = height / stepY;
    for (uint64_t i = 0; i < H; ++i) {
        const uint64_t line = height - 1 - (H - 1 - i) * stepY;
        for (uint64_t j = 0; j < W; ++j) put(i, j, line, width - 1 - (W - 1 - j) * stepX);
    }
}

// Top-left anchor: output (i, j) samples line i stepY and pixel j stepX.
template <class Put>
void ForEachTopLeft(uint64_t width, uint64_t height, uint64_t stepY, uint64_t stepX, Put put)
{
    const uint64_t W = width / stepX, H = height / stepY;
    for (uint64_t i = 0; i < H; ++i)
        for (uint64_t j = 0; j < W; ++j) put(i, j, i * stepY, j * stepX);
}

// The bit of pixel x in a 1-bit line, most significant bit first.
inline int BitAt(const uint8_t* line, uint64_t x)
{
    return (line[x >> 3] >> (7 - (x & 7))) & 1;
}
