// Rectangles of a finished output image.
#include "imagelib/cropdeskew/output_block.h"

#include <algorithm>
#include <cstring>

// Cuts rectangles out of a finished image: one function shifts a block's pixels in place, two work
// out where a block lies.
void cdcMoveBlockToTopLeft(uint8_t* image, int64_t bytesPerLine, int32_t pixelBytes, const CdcBlock& block)
{
    if (!image || (block.x == 0 && block.y == 0)) return;
    const size_t rowBytes = size_t(block.width) * size_t(pixelBytes);
    // Going from the top down, a row is written after the block row it covers has been read;
    // memmove copes with overlap inside one row.
    for (int32_t row = 0; row < block.height; ++row) {
        const uint8_t* from = image + int64_t(block.y + row) * bytesPerLine + int64_t(block.x) * pixelBytes;
        std::memmove(image + int64_t(row) * bytesPerLine, from, rowBytes);
    }
}

CdcBlock cdcInnerBlock(int32_t width, int32_t height, int32_t mx, int32_t my)
{
    return CdcBlock{std::min(mx, width - 1), std::min(my, height - 1), std::max(1, width - 2 * mx),
                    std::max(1, height - 2 * my)};
}

CdcBlock cdcCentredFrontBlock(const CdcBlock& block, int32_t frontWidth, int32_t frontHeight, int32_t width,
                              int32_t height)
{
    // A block at x = 10, 100 wide, with a front 140 wide starts at max(0, 10 - 20) = 0, so near
    // the border the front is no longer centred.
    CdcBlock front{std::max(0, block.x - (frontWidth - block.width) / 2),
                   block.y - std::min(block.y, (frontHeight - block.height) / 2), frontWidth, frontHeight};
    if (front.width < 1 || front.height < 1 || front.x + front.width > width || front.y + front.height > height)
        return block;
    return front;
}
