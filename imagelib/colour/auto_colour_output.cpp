// The output of a page that the automatic colour detection found not to be colour.
#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/colour/auto_colour.h"
#include "imagelib/colour/gray_document.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/threshold/orvel.h"

namespace {

int64_t ToBlackAndWhite(const uint8_t* src, void** ppDes, NIDATA* pNi, int64_t* pStatus)
{
    const NIInImage& in = pNi->InImage;
    NIBWOutput& bw = pNi->OutImage.BW;
    auto* dst = static_cast<uint8_t*>(*ppDes);
    int64_t rc = bw.Mode == 0 ? Color2BW(dst, src, in.Line, in.BytesPerLine, bw.BytesPerLine, bw.BWThreshold,
                                         bw.BackgroundColor, bw.ColorFilter)
                              : DoOrvel(dst, src, pNi, in.Line, pStatus, 0);
    // The width reported is that of the rows, and the code is as wide: bare code decodes
    // at the width the caller is told.
    const uint32_t width = uint32_t(bw.BytesPerLine) * 8, height = in.Line;
    if (rc == 0 && (bw.Compression == 1 || bw.Compression == 2))
        // The caller's pointer itself: the encoder replaces the caller's block.
        rc = SaveBWToG4Tiff(dst, &width, &height, bw.BytesPerLine, in.XRes, in.YRes, pNi, ppDes);
    if (rc != 0) *pStatus = -1011;
    pNi->OutImage.ImageWidth = width;
    return rc;
}

// Document mode through the gray-document adjustment, photo mode through the photo
// enhancement of the plain gray conversion.
int64_t ToGray(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus)
{
    const NIInImage& in = pNi->InImage;
    int64_t rc = 0;
    if (pNi->OutImage.Gray.Mode == 1) {
        Color2Gray(dst, src, pNi);
        rc = PhotoGray(dst, dst, in.Pixel, in.Line) ? -4005 : 0;
    } else {
        rc = GrayDocument(src, dst, pNi, 100, 100, 100, 100);
    }
    if (rc != 0) *pStatus = rc == -4001 ? -1012 : -1011;
    pNi->OutImage.ImageWidth = in.Pixel;
    return rc;
}

}  // namespace

int64_t ConvertNotColourPage(const uint8_t* src, void** ppDes, NIDATA* pNi, int64_t* pStatus)
{
    const uint16_t outMode = pNi->OutImage.OutMode;
    if (!ppDes || !*ppDes || !(outMode & 3)) return 0;
    const int64_t rc = (outMode & 2) ? ToGray(src, static_cast<uint8_t*>(*ppDes), pNi, pStatus)
                                     : ToBlackAndWhite(src, ppDes, pNi, pStatus);
    pNi->OutImage.ImageHeight = pNi->InImage.Line;
    return rc;
}
