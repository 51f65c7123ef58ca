// EdgeCleanupFill for 1-, 8- and 24-bit pages.
#include "imagelib/colour/margin_fill.h"

#include <algorithm>
#include <cstring>

namespace {

struct Bands {
    uint64_t top, end;    // whole rows before top and from end on
    uint64_t left, right;  // pixels at both ends of the rows between
};

void FillBytes(uint8_t* row, uint64_t bytes, const uint8_t* value, uint64_t size)
{
    for (uint64_t i = 0; i < bytes; ++i) row[i] = value[i % size];
}

void FillColourRow(uint8_t* row, uint64_t stride, const Bands& b, const uint8_t (&rgb)[3], bool whole)
{
    if (whole) return FillBytes(row, stride, rgb, 3);
    FillBytes(row, std::min(3 * b.left, stride), rgb, 3);
    const uint64_t right = std::min(3 * b.right, stride);
    FillBytes(row + stride - right, right, rgb, 3);
}

void FillGrayRow(uint8_t* row, uint64_t stride, const Bands& b, uint8_t value, bool whole)
{
    if (whole) return std::memset(row, value, stride), void();
    std::memset(row, value, std::min(b.left, stride));
    const uint64_t right = std::min(b.right, stride);
    std::memset(row + stride - right, value, right);
}

// Partial bytes take set bits for a white fill and cleared bits for any other.
void FillBitRow(uint8_t* row, uint64_t stride, const Bands& b, uint8_t value, bool whole)
{
    if (whole) return std::memset(row, value, stride), void();
    const uint64_t bits = stride * 8;
    const uint64_t left = std::min(b.left, bits), right = std::min(b.right, bits);
    std::memset(row, value, left / 8);
    if (left % 8) {
        const uint8_t mask = uint8_t(0xFF00 >> (left % 8));
        row[left / 8] = value == 255 ? uint8_t(row[left / 8] | mask) : uint8_t(row[left / 8] & ~mask);
    }
    std::memset(row + stride - right / 8, value, right / 8);
    if (right % 8) {
        uint8_t& partial = row[stride - right / 8 - 1];
        const uint8_t mask = uint8_t((1u << (right % 8)) - 1);
        partial = value == 255 ? uint8_t(partial | mask) : uint8_t(partial & ~mask);
    }
}

}  // namespace

int64_t EdgeCleanupFill(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus)
{
    if (!dst) {
        if (pStatus) *pStatus = -1013;
        return -4001;
    }
    const NIInImage& in = pNi->InImage;
    NIOutImage& out = pNi->OutImage;
    const uint64_t lines = in.Line, stride = in.BytesPerLine;
    if (src && src != dst) std::memmove(dst, src, lines * stride);
    out.ImageHeight = in.Line;
    out.ImageWidth = in.Pixel;
    if (in.BitsPerPixel == 1) out.BW.BytesPerLine = uint16_t(in.BytesPerLine);

    // Margins wider than the page stop at its edges.
    const uint64_t top = std::min<uint64_t>(out.Edge.Top, lines);
    const uint64_t bottom = std::min<uint64_t>(out.Edge.Bottom, lines - top);
    const Bands bands{top, lines - bottom, out.Edge.Left, out.Edge.Right};
    const uint8_t rgb[3] = {out.Color.BackgroundColorR, out.Color.BackgroundColorG, out.Color.BackgroundColorB};
    for (uint64_t y = 0; y < lines; ++y) {
        uint8_t* row = dst + y * stride;
        const bool whole = y < bands.top || y >= bands.end;
        switch (in.BitsPerPixel) {
        case 1: FillBitRow(row, stride, bands, out.BW.BackgroundColor, whole); break;
        case 8: FillGrayRow(row, stride, bands, out.Gray.BackgroundColor, whole); break;
        case 24: FillColourRow(row, stride, bands, rgb, whole); break;
        default: return 0;
        }
    }
    return 0;
}
