// Tight copies of padded pages.
#include "imagelib/services/tight_page.h"

#include <cstring>

#include "imagelib/services/allocator.h"

TightPage::TightPage(const void* src, const NIInImage& in)
{
    const auto* page = static_cast<const uint8_t*>(src);
    const uint64_t tight = MinBytesPerLine(in.Pixel, in.BitsPerPixel), stride = StrideOf(in);
    if (stride == tight || !page) {
        pixels_ = page;
        return;
    }
    copy_ = static_cast<uint8_t*>(AllocateMemory(nullptr, tight * in.Line, 0));
    for (uint64_t y = 0; copy_ && y < in.Line; ++y) std::memcpy(copy_ + y * tight, page + y * stride, tight);
    pixels_ = copy_;
}

TightPage::~TightPage() { FreeMemory(copy_); }
