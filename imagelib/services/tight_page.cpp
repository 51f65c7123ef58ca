// Tight copies of padded pages and of regions.
#include "imagelib/services/tight_page.h"

#include <cstring>

#include "imagelib/services/allocator.h"

void CopyRegionRow(const uint8_t* src, const NIInImage& in, uint64_t r, uint8_t* dst)
{
    const uint64_t tight = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
    const uint8_t* row = src + (uint64_t(in.y) + r) * StrideOf(in);
    const unsigned shift = in.BitsPerPixel == 1 ? in.x % 8 : 0;
    if (!shift) {
        std::memcpy(dst, row + MinBytesPerLine(in.x, in.BitsPerPixel), tight);
        return;
    }
    // The region's bits start inside a byte: each output byte joins two source bytes,
    // the second only where the region still has pixels in it.
    row += in.x / 8;
    const uint64_t lastByte = (uint64_t(shift) + in.Pixel - 1) / 8;
    for (uint64_t i = 0; i < tight; ++i) {
        const unsigned high = unsigned(row[i] << shift) & 0xFF;
        dst[i] = uint8_t(high | (i + 1 <= lastByte ? row[i + 1] >> (8 - shift) : 0));
    }
}

void PlaceRegionRow(const uint8_t* src, const NIInImage& in, uint64_t r, uint8_t* dst)
{
    uint8_t* row = dst + (uint64_t(in.y) + r) * StrideOf(in);
    if (in.BitsPerPixel != 1) {
        std::memcpy(row + MinBytesPerLine(in.x, in.BitsPerPixel), src, MinBytesPerLine(in.Pixel, in.BitsPerPixel));
        return;
    }
    // A 1-bit region that starts a byte takes its whole bytes as they are; the pixels right
    // of it that share its last byte keep theirs.
    if (in.x % 8 == 0) {
        uint8_t* at = row + in.x / 8;
        const uint64_t whole = in.Pixel / 8;
        std::memcpy(at, src, whole);
        if (const unsigned spare = in.Pixel % 8) {
            const auto mask = uint8_t(0xFF00 >> spare);
            at[whole] = uint8_t((at[whole] & ~mask) | (src[whole] & mask));
        }
        return;
    }
    for (uint64_t p = 0; p < in.Pixel; ++p) {
        const uint64_t at = uint64_t(in.x) + p;
        const auto bit = uint8_t(0x80 >> (at % 8));
        row[at / 8] = (src[p / 8] & (0x80 >> (p % 8))) ? uint8_t(row[at / 8] | bit) : uint8_t(row[at / 8] & ~bit);
    }
}

TightPage::TightPage(const void* src, NIInImage& in)
    : in_(in), x_(in.x), y_(in.y), bytesPerLine_(in.BytesPerLine)
{
    const auto* page = static_cast<const uint8_t*>(src);
    const uint64_t tight = MinBytesPerLine(in.Pixel, in.BitsPerPixel), stride = StrideOf(in);
    if (!page) return;
    if (stride == tight && in.x == 0) {
        pixels_ = page + RegionOffsetOf(in);
    } else {
        copy_ = static_cast<uint8_t*>(AllocateMemory(nullptr, tight * in.Line, 0));
        for (uint64_t y = 0; copy_ && y < in.Line; ++y) CopyRegionRow(page, in, y, copy_ + y * tight);
        pixels_ = copy_;
    }
    in.x = in.y = 0;
    in.BytesPerLine = uint32_t(tight);
}

TightPage::~TightPage()
{
    in_.x = x_, in_.y = y_, in_.BytesPerLine = bytesPerLine_;
    FreeMemory(copy_);
}

RowStartPage::RowStartPage(const void* src, NIInImage& in) : src_(src)
{
    if (src && in.x) tight_.emplace(src, in);
}
