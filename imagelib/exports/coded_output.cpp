#include "imagelib/exports/coded_output.h"

#include "imagelib/services/output_pointer.h"

bool GroupFourCompression(const NIOutImage& out) { return out.BW.Compression == 1 || out.BW.Compression == 2; }

uint64_t BWOutputBytes(const NIDATA& ni)
{
    const uint64_t row = ni.OutImage.BW.BytesPerLine ? ni.OutImage.BW.BytesPerLine : ni.InImage.Pixel / 8;
    return row * ni.InImage.Line;
}

uint64_t GrayOrBWOutputBytes(const NIDATA& ni)
{
    return ni.OutImage.OutMode & kModeGray ? uint64_t(ni.InImage.Pixel) * ni.InImage.Line : BWOutputBytes(ni);
}

bool CheckCodedOutput(ExportFrame& frame, const void* pSrc, void* const* pDes, bool coded, uint64_t need, int line)
{
    if (coded && !CheckOutputBlock(frame, pSrc, pDes, false, line)) return false;
    return !pDes || CheckOutputRoom(frame, *pDes, need, line);
}
