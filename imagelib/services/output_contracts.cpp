#include "imagelib/services/output_contracts.h"

uint64_t BWOutputBytes(const NIDATA& ni)
{
    const uint64_t row = ni.OutImage.BW.BytesPerLine ? ni.OutImage.BW.BytesPerLine : ni.InImage.Pixel / 8;
    return row * ni.InImage.Line;
}

uint64_t GrayOrBWOutputBytes(const NIDATA& ni)
{
    return ni.OutImage.OutMode & kModeGray ? uint64_t(ni.InImage.Pixel) * ni.InImage.Line : BWOutputBytes(ni);
}

uint64_t CropOutputBits(const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    if (in.BitsPerPixel == 8) return 8;
    switch (ni.OutImage.OutMode & 0x7F) {
    case kModeRGBPad:
    case kModePadRGB: return 32;
    case kModeRGB: return 24;
    default: return in.BitsPerPixel;
    }
}

uint64_t CroppedPageBytes(const NIDATA& ni)
{
    return MinBytesPerLine(ni.InImage.Pixel, CropOutputBits(ni)) * ni.InImage.Line;
}

uint64_t ReportedOutputBytes(const NIDATA& ni)
{
    return MinBytesPerLine(ni.OutImage.ImageWidth, CropOutputBits(ni)) * ni.OutImage.ImageHeight;
}

uint64_t TightPageBytes(const NIDATA& ni)
{
    return MinBytesPerLine(ni.InImage.Pixel, ni.InImage.BitsPerPixel) * ni.InImage.Line;
}

uint64_t StridedPageBytes(const NIDATA& ni) { return StrideOf(ni.InImage) * ni.InImage.Line; }

uint64_t StatedByCall(const NIDATA&) { return 0; }

namespace contract {

using U = OutputUse;
using N = NullOutput;

const OutputContract lThreshold{"lThreshold", U::kWritten, N::kRefused, true, BWOutputBytes};
// The encoder releases the block the rows were written to.
const OutputContract lThresholdGroupFour{"lThresholdGroupFour", U::kReplaced, N::kRefused, false, nullptr};

// The feeder crops write the page's crop as the strip-wise reader does.
const OutputContract DeskewCropFeeder{"DeskewCropFeeder", U::kWritten, N::kNewBlock, false, CroppedPageBytes};
// The first document replaces the block given, which is released.
const OutputContract DeskewCropFlatbed{"DeskewCropFlatbed", U::kReplaced, N::kNewBlock, false, nullptr};
const OutputContract GetDeskewCropContImage{"GetDeskewCropContImage", U::kWritten, N::kNewBlock, false,
                                            ReportedOutputBytes};
const OutputContract SwitchBackgroundFeeder{"SwitchBackgroundFeeder", U::kWritten, N::kNewBlock, false,
                                            CroppedPageBytes};
// The first document grows or reuses the block given.
const OutputContract SwitchBackgroundFlatbed{"SwitchBackgroundFlatbed", U::kGrown, N::kNewBlock, false, nullptr};
// The cut-out and the edge clean make an image of their own, laid over the page where
// its rows hold it.
const OutputContract EdgeCleanupNewImage{"EdgeCleanupNewImage", U::kReplaced, N::kNewBlock, true, nullptr};
// The fill alone writes the block given, Line rows at the page's stride.
const OutputContract EdgeCleanupMarginFill{"EdgeCleanupMarginFill", U::kWritten, N::kRefused, true,
                                           StridedPageBytes};
// The merged image of an earlier merge of sheets of the same size.
const OutputContract Merge2Side{"Merge2Side", U::kWritten, N::kNewBlock, false, ReportedOutputBytes};
// The tallest page of the request, by the call's arguments.
const OutputContract ContFormPaper{"ContFormPaper", U::kWritten, N::kNewBlock, false, StatedByCall};
const OutputContract BookScanCorrection{"BookScanCorrection", U::kWritten, N::kNewBlock, true, TightPageBytes};
// A MultiStream output grows or reuses the block given; a stored document replaces it.
const OutputContract GetMultipleImageStream{"GetMultipleImageStream", U::kGrown, N::kNewBlock, false, nullptr};
const OutputContract GetMultipleImageStore{"GetMultipleImageStore", U::kReplaced, N::kNewBlock, false, nullptr};

}  // namespace contract

const OutputContract* const* OutputContracts(size_t* count)
{
    using namespace contract;
    static const OutputContract* const all[] = {
        &lThreshold, &lThresholdGroupFour,
        &DeskewCropFeeder, &DeskewCropFlatbed, &GetDeskewCropContImage,
        &SwitchBackgroundFeeder, &SwitchBackgroundFlatbed, &EdgeCleanupNewImage, &EdgeCleanupMarginFill,
        &Merge2Side, &ContFormPaper, &BookScanCorrection, &GetMultipleImageStream, &GetMultipleImageStore,
    };
    *count = sizeof all / sizeof all[0];
    return all;
}
