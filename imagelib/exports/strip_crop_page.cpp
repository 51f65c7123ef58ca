/*
 * Packs a page into one flat block, a normalised NIDATA followed by its rows without stride
 * padding, and tests a later page against such a block byte for byte. StripPage only points at the
 * source rows, so they must outlive it. HoldSideWithPage gets the block from cdcHoldSide and fills
 * it, and Matches walks the same layout.
 */
#include "imagelib/exports/strip_crop_page.h"

#include <cstring>

#include "imagelib/services/size_product.h"

namespace {

NIDATA PageRecord(const NIDATA& ni)
{
    NIDATA r = ni;
    r.Size = 0;
    r.InImage.x = r.InImage.y = 0;
    r.InImage.BytesPerLine = 0;
    NIOutImage& out = r.OutImage;
    // The layout the image is written in is the read's own: the analysis takes none.
    out.OutMode = 0;
    out.ImageWidth = out.ImageHeight = 0;
    out.BW.HalftoneTable = out.BW.TableM = out.Gray.TableM = nullptr;
    out.Color.TableM = out.Color.TableR = out.Color.TableG = out.Color.TableB = nullptr;
    return r;
}

}  // namespace

StripPage::StripPage(const NIDATA& ni, const SourceRegion& source)
    : record_(PageRecord(ni)), rows_(source.pixels),
      rowBytes_(MinBytesPerLine(ni.InImage.Pixel, ni.InImage.BitsPerPixel)), lines_(ni.InImage.Line),
      stride_(uint64_t(source.bytesPerLine)),
      bytes_(SizeSum(sizeof(NIDATA), SizeProduct(rowBytes_, lines_)))
{
}

void StripPage::CopyTo(uint8_t* block) const
{
    std::memcpy(block, &record_, sizeof record_);
    block += sizeof record_;
    // The source advances by stride_, the block by rowBytes_: with 304 and 300, row 2 is read at
    // 608 and written 600 past the record.
    for (uint64_t r = 0; r < lines_; ++r, block += rowBytes_) std::memcpy(block, rows_ + r * stride_, rowBytes_);
}

bool StripPage::Matches(const CdcHeldPage& held) const
{
    // Equal sizes are required first, which keeps the compares below inside the held block.
    if (held.size != bytes_ || std::memcmp(held.bytes, &record_, sizeof record_) != 0) return false;
    const uint8_t* kept = held.bytes + sizeof record_;
    for (uint64_t r = 0; r < lines_; ++r, kept += rowBytes_)
        if (std::memcmp(kept, rows_ + r * stride_, rowBytes_) != 0) return false;
    return true;
}

bool HoldSideWithPage(const CdcHeldSide& side, const StripPage& page)
{
    if (page.Bytes() == kSizeOutOfReach) return false;
    uint8_t* block = cdcHoldSide(side, page.Bytes());
    if (!block) return false;
    page.CopyTo(block);
    return true;
}
