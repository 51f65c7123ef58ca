// The document colour of the output and its noise padding.
#include "imagelib/cropdeskew/output_noise.h"

#include <algorithm>
#include <cstring>

#include "imagelib/colour/bgp_detect.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/cropdeskew/cdc_log.h"

// Measures the document's colour on the rendered output and prepares the noise that pads around
// it. A detected colour goes both to the caller's rgb and to the side's backing record.
// CdcNoiseWriter then turns such a colour into per-channel centre values and byte positions, so
// that write() only has to draw.
bool cdcDetectDocumentColour(const CdcOutputFrame& f, uint8_t rgb[3])
{
    const CdcOutputArgs& a = f.args();
    const CdcOutputRecords& r = f.records();
    BGPParameter param;
    std::memset(&param, 0, sizeof(param));
    param.lMode = 3;
    BGPColorInfo colour;
    std::memset(&colour, 0, sizeof(colour));
    int32_t found = 0;
    const int32_t rc = KZBGPColorDetection(&param, &found, 1, &colour, f.image(), a.nBits, a.dstChannels, a.dstSeq,
                                           r.out.OutWidth, r.out.OutHeight, a.dstBytesPerLine, r.in.XResolution,
                                           r.in.YResolution, 100, 1, r.out.pbyOutMaskROI, r.out.nOutMaskROIWidthStep,
                                           0, nullptr, 0);
    // A result of 2 counts as failure although it is positive. Leaving here keeps rgb and the
    // backing record untouched.
    if (rc == 2 || rc < 1 || found < 1) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Detect document background failed!\n");
        return false;
    }
    rgb[0] = uint8_t(colour.R), rgb[1] = uint8_t(colour.G), rgb[2] = uint8_t(colour.B);
    CDCBackground& bg = r.bg;
    bg.IsBgColorMeasured = 1;
    bg.BgColorR = rgb[0], bg.BgColorG = rgb[1], bg.BgColorB = rgb[2];
    return true;
}

CdcNoiseWriter::CdcNoiseWriter(const CdcOutputFrame& f, const uint8_t rgb[3])
    : table_(f.noiseTable()), gray_(f.args().dstChannels == 1)
{
    if (gray_) {
        // The added 0.5 makes the truncating cast round: (200, 100, 50) sums to 124.7 and gives
        // 124.
        const double g = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2] + 0.5;
        value_[0] = value_[1] = value_[2] = std::clamp(int32_t(g), 0, 255);
    } else {
        for (int k = 0; k < 3; ++k) value_[k] = rgb[k];
    }
    for (int k = 0; k < 3; ++k) pos_[k] = f.dstPos(k);
}
