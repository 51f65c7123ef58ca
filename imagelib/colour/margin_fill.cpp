// EdgeCleanupFill for 1-, 8- and 24-bit pages.
#include "imagelib/colour/margin_fill.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/bw_row_length.h"

namespace {

struct Bands {
    uint64_t top, end;    // whole rows before top and from end on
    uint64_t left, right;  // pixels at both ends of the rows between
};

void FillBytes(uint8_t* row, uint64_t bytes, const uint8_t* value, uint64_t size)
{
    for (uint64_t i = 0; i < bytes; ++i) row[i] = value[i % size];
}

void FillColourRow(uint8_t* row, uint64_t width, const Bands& b, const uint8_t (&rgb)[3], bool whole)
{
    if (whole) return FillBytes(row, 3 * width, rgb, 3);
    FillBytes(row, 3 * std::min(b.left, width), rgb, 3);
    const uint64_t right = std::min(b.right, width);
    FillBytes(row + 3 * (width - right), 3 * right, rgb, 3);
}

void FillGrayRow(uint8_t* row, uint64_t width, const Bands& b, uint8_t value, bool whole)
{
    if (whole) return std::memset(row, value, width), void();
    std::memset(row, value, std::min(b.left, width));
    const uint64_t right = std::min(b.right, width);
    std::memset(row + width - right, value, right);
}

// Bits [from, to) of a 1-bit row: whole bytes take the fill, partial bytes set bits for a
// white fill and cleared bits for any other.
void FillBits(uint8_t* row, uint64_t from, uint64_t to, uint8_t value)
{
    const auto fillBit = [&](uint64_t i) {
        const uint8_t bit = uint8_t(0x80 >> (i % 8));
        row[i / 8] = value == 255 ? uint8_t(row[i / 8] | bit) : uint8_t(row[i / 8] & ~bit);
    };
    for (; from < to && from % 8; ++from) fillBit(from);
    const uint64_t bytes = (to - from) / 8;
    std::memset(row + from / 8, value, bytes);
    for (from += bytes * 8; from < to; ++from) fillBit(from);
}

void FillBitRow(uint8_t* row, uint64_t width, const Bands& b, uint8_t value, bool whole)
{
    if (whole) return std::memset(row, value, (width + 7) / 8), void();
    const uint64_t left = std::min(b.left, width), right = std::min(b.right, width);
    FillBits(row, 0, left, value);
    FillBits(row, width - right, width, value);
}

}  // namespace

int64_t EdgeCleanupFill(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus, uint64_t srcStride)
{
    if (!dst) {
        if (pStatus) *pStatus = -1013;
        return -4001;
    }
    const NIInImage& in = pNi->InImage;
    NIOutImage& out = pNi->OutImage;
    const uint64_t lines = in.Line, stride = in.BytesPerLine;
    // The bands are measured on the image's own row: bytes past it are no pixels, and go
    // out cleared rather than as the source held them.
    const uint64_t row = std::min<uint64_t>(MinBytesPerLine(in.Pixel, in.BitsPerPixel), stride);
    const uint64_t width = in.BitsPerPixel ? std::min<uint64_t>(in.Pixel, stride * 8 / in.BitsPerPixel) : 0;
    if (!srcStride) srcStride = stride;
    for (uint64_t y = 0; src && y < lines; ++y) {
        uint8_t* to = dst + y * stride;
        if (src != dst || srcStride != stride) std::memmove(to, src + y * srcStride, row);
        std::memset(to + row, 0, stride - row);
    }
    out.ImageHeight = in.Line;
    out.ImageWidth = in.Pixel;
    if (in.BitsPerPixel == 1) StateBWRowBytes(out.BW, stride);

    // Margins wider than the page stop at its edges.
    const uint64_t top = std::min<uint64_t>(out.Edge.Top, lines);
    const uint64_t bottom = std::min<uint64_t>(out.Edge.Bottom, lines - top);
    const Bands bands{top, lines - bottom, out.Edge.Left, out.Edge.Right};
    const uint8_t rgb[3] = {out.Color.BackgroundColorR, out.Color.BackgroundColorG, out.Color.BackgroundColorB};
    for (uint64_t y = 0; y < lines; ++y) {
        uint8_t* line = dst + y * stride;
        const bool whole = y < bands.top || y >= bands.end;
        switch (in.BitsPerPixel) {
        case 1: FillBitRow(line, width, bands, out.BW.BackgroundColor, whole); break;
        case 8: FillGrayRow(line, width, bands, out.Gray.BackgroundColor, whole); break;
        case 24: FillColourRow(line, width, bands, rgb, whole); break;
        default: return 0;
        }
    }
    return 0;
}
