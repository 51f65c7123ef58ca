// Rectangles of a finished output image: a block moved to the image's top left, and the
// front side's size centred on a rear block.
#pragma once

#include <cstdint>

struct CdcBlock {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Moves the block row by row to the top left of the image (pixels of `pixelBytes`).
void cdcMoveBlockToTopLeft(uint8_t* image, int64_t bytesPerLine, int32_t pixelBytes, const CdcBlock& block);

// The block inside a margin of (mx, my) pixels: it starts at (min(mx, W - 1),
// min(my, H - 1)) and keeps at least one pixel either way.
CdcBlock cdcInnerBlock(int32_t width, int32_t height, int32_t mx, int32_t my);

// The front's width × height centred on the block, or the block itself when that does
// not fit into width × height.
CdcBlock cdcCentredFrontBlock(const CdcBlock& block, int32_t frontWidth, int32_t frontHeight, int32_t width,
                              int32_t height);
