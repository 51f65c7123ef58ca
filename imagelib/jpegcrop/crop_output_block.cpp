// This file hands a JPEG crop's output over to the caller's *pDes once its size is known.
#include "imagelib/jpegcrop/crop_output_block.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"
#include "imagelib/services/output_pointer.h"

CropOutputBlock::CropOutputBlock(const void* pSrc, void** pDes, const NIDATA& ni, uint64_t srcSize)
    : pDes_(pDes), given_(pDes ? *pDes : nullptr), inPlace_(given_ && given_ == pSrc), pageBytes_(0)
{
    if (!inPlace_) return;
    // A page of the library is known at its size; else the rows the record gives it.
    const NIInImage& in = ni.InImage;
    if (!FindLibraryBlock(given_, &pageBytes_))
        pageBytes_ = (in.ScanMode & kModeJpegFlag) ? srcSize : PageRowBytes(in);
}

CropOutputBlock::~CropOutputBlock() { FreeMemory(staged_); }

bool CropOutputBlock::Accepted(ExportFrame& frame) { return CheckOutputBlock(frame, given_, pDes_, inPlace_); }

ImageResult CropOutputBlock::Deliver(ExportFrame& frame, uint64_t bytes)
{
    if (!staged_ || !pDes_) return {SS_SUCCESS, ERR_NONE};
    uint64_t made = 0;
    if (FindLibraryBlock(staged_, &made) && made < bytes) bytes = made;
    const bool fits = !given_ || (inPlace_ ? bytes <= pageBytes_ : CheckOutputRoom(frame, given_, bytes));
    if (!fits && !inPlace_) return frame.Result();
    if (!given_ || !fits) {
        // A page too small for its output keeps its bytes; the output is a new block.
        *pDes_ = staged_;
        staged_ = nullptr;
        return {SS_SUCCESS, ERR_NONE};
    }
    std::memcpy(given_, staged_, size_t(bytes));
    return {SS_SUCCESS, ERR_NONE};
}

uint64_t CropOutputBytes(const NIDATA& ni, uint16_t askedMode, uint64_t jfifSize, int64_t lines)
{
    if (jfifSize) return jfifSize;
    if (lines <= 0) return 0;
    uint64_t bits;
    switch (ni.OutImage.OutMode & 0x7F) {
    case kModeGray: bits = 8; break;
    case kModeRGBPad:
    case kModePadRGB: bits = 32; break;
    default: bits = (askedMode & 0x7F) == kModeRGB || ni.InImage.BitsPerPixel != 32 ? 24 : 32;
    }
    return uint64_t(lines) * MinBytesPerLine(ni.OutImage.ImageWidth, bits);
}
