#include "imagelib/services/output_contracts.h"

#include <algorithm>

#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/size_product.h"

uint64_t BWOutputBytes(const NIDATA& ni) { return SizeProduct(BWOutputRowBytes(ni), ni.InImage.Line); }

namespace {

uint64_t GrayRows(const NIDATA& ni) { return SizeProduct(ni.InImage.Pixel, ni.InImage.Line); }

}  // namespace

uint64_t GrayOrBWOutputBytes(const NIDATA& ni)
{
    return ni.OutImage.OutMode & kModeGray ? GrayRows(ni) : BWOutputBytes(ni);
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
    return SizeProduct(MinBytesPerLine(ni.InImage.Pixel, CropOutputBits(ni)), ni.InImage.Line);
}

uint64_t ReportedOutputBytes(const NIDATA& ni)
{
    return SizeProduct(MinBytesPerLine(ni.OutImage.ImageWidth, CropOutputBits(ni)), ni.OutImage.ImageHeight);
}

uint64_t DropoutOutputBytes(const NIDATA& ni)
{
    return SizeProduct(ni.OutImage.OutMode == 1 ? ni.InImage.Pixel >> 3 : ni.InImage.Pixel, ni.InImage.Line);
}

uint64_t ColourDetectionOutputBytes(const NIDATA& ni)
{
    return std::max(PageStrideOutputBytes(ni), GrayOrBWOutputBytes(ni));
}

uint64_t PageStrideOutputBytes(const NIDATA& ni) { return SizeProduct(StrideOf(ni.InImage), ni.InImage.Line); }

uint64_t TightPageOutputBytes(const NIDATA& ni)
{
    return SizeProduct(MinBytesPerLine(ni.InImage.Pixel, ni.InImage.BitsPerPixel), ni.InImage.Line);
}

uint64_t ResolutionOutputBytes(const NIDATA& ni)
{
    const uint16_t mode = ni.OutImage.OutMode & 0x7F;
    const uint32_t bits = mode == 1 ? 1 : mode == 2 ? 8 : 24;
    return SizeProduct(MinBytesPerLine(ni.InImage.Pixel, bits), ni.InImage.Line);
}

uint64_t JpegStripBytes(const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    const NIJpegStrip& strip = ni.OutImage.Jpeg;
    const int seq = ChannelSeqPlain(uint8_t(ni.OutImage.OutMode));
    const uint32_t bits = in.BitsPerPixel == 8 ? 8 : seq == 2 || seq == 4 || seq == 5 ? 32 : 24;
    uint64_t lines = in.Line;
    if (strip.JPEGDecodeLines != 0 && strip.JPEGDecodeLines < in.Line) lines = strip.JPEGDecodeLines;
    return SizeProduct(MinBytesPerLine(in.Pixel, bits), lines);
}

uint64_t JpegEncoderRoomBytes(const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    return SizeSum(SizeProduct(SizeProduct(in.Pixel, in.Line), in.BitsPerPixel == 8 ? 1 : 3), 4000000);
}


uint64_t StatedByCall(const NIDATA&) { return 0; }

namespace {

bool AsksBW(const NIDATA& ni) { return (ni.OutImage.OutMode & 0x7F) == kModeBW; }
bool OneBitPage(const NIDATA& ni) { return ni.InImage.BitsPerPixel == 1; }

}  // namespace

uint64_t ThresholdRowStated(const NIDATA& ni, bool) { return BWOutputRowBytes(ni); }

uint64_t BWRowStatedUnlessGray(const NIDATA& ni, bool)
{
    const uint16_t mode = ni.OutImage.OutMode;
    return (mode & kModeBW) && !(mode & kModeGray) ? BWOutputRowBytes(ni) : 0;
}

uint64_t DropoutRowStated(const NIDATA& ni, bool) { return ni.OutImage.OutMode == 1 ? ni.InImage.Pixel / 8 : 0; }

uint64_t PageTightRowStated(const NIDATA& ni, bool)
{
    return OneBitPage(ni) ? MinBytesPerLine(ni.InImage.Pixel, 1) : 0;
}

uint64_t ResolutionRowStated(const NIDATA& ni, bool) { return AsksBW(ni) ? MinBytesPerLine(ni.InImage.Pixel, 1) : 0; }

uint64_t PageStrideRowStated(const NIDATA& ni, bool) { return OneBitPage(ni) ? StrideOf(ni.InImage) : 0; }

uint64_t TightOrInPlaceStrideRowStated(const NIDATA& ni, bool inPlace)
{
    return inPlace ? PageStrideRowStated(ni, inPlace) : PageTightRowStated(ni, inPlace);
}

uint64_t MultiStreamRowStated(const NIDATA& ni, bool)
{
    return ni.InImage.BitsPerPixel == 24 && !(ni.OutImage.OutMode & kModeBW) ? 0 : BWOutputRowBytes(ni);
}

namespace contract {

using U = OutputUse;
using N = NullOutput;

const OutputContract lThreshold{"lThreshold", U::kWritten, N::kRefused, true, BWOutputBytes, false,
                                ThresholdRowStated};
// The encoder releases the block the rows were written to.
const OutputContract lThresholdGroupFour{"lThresholdGroupFour", U::kReplaced, N::kRefused, false, nullptr, false,
                                         ThresholdRowStated};
const OutputContract AdvColorKeep{"AdvColorKeep", U::kWritten, N::kRefused, true, GrayOrBWOutputBytes, false,
                                  BWRowStatedUnlessGray};
const OutputContract AdvColorDrop{"AdvColorDrop", U::kWritten, N::kRefused, true, GrayOrBWOutputBytes, false,
                                  BWRowStatedUnlessGray};
const OutputContract AdvColorDropGroupFour{"AdvColorDropGroupFour", U::kReplaced, N::kRefused, false, nullptr, false,
                                           BWRowStatedUnlessGray};
const OutputContract AdvColorDrop2{"AdvColorDrop2", U::kWritten, N::kRefused, true, GrayOrBWOutputBytes, false,
                                   BWRowStatedUnlessGray};
const OutputContract AdvColorDrop2GroupFour{"AdvColorDrop2GroupFour", U::kReplaced, N::kRefused, false, nullptr,
                                            false, BWRowStatedUnlessGray};
const OutputContract AdvColorDrop2Automatic{"AdvColorDrop2Automatic", U::kWritten, N::kNewBlock, true,
                                            DropoutOutputBytes, false, DropoutRowStated};
const OutputContract AdvColorDrop2AutomaticGroupFour{"AdvColorDrop2AutomaticGroupFour", U::kReplaced, N::kNewBlock,
                                                     false, nullptr, false, DropoutRowStated};
const OutputContract GrayQuality{"GrayQuality", U::kWritten, N::kRefused, true, GrayRows};
const OutputContract AutoColorDetection{"AutoColorDetection", U::kWritten, N::kNone, true,
                                        ColourDetectionOutputBytes, false, BWRowStatedUnlessGray};
const OutputContract AutoColorDetectionGroupFour{"AutoColorDetectionGroupFour", U::kReplaced, N::kNone, false,
                                                 nullptr, false, BWRowStatedUnlessGray};
const OutputContract BackgroundProcess{"BackgroundProcess", U::kWritten, N::kNewBlock, true, PageStrideOutputBytes};
// The turn is made in a new block; in place it is laid over the page. Its 1-bit row
// depends on the turn detected: the export judges it once the angle is known.
const OutputContract AutoOrientation{"AutoOrientation", U::kGrown, N::kNewBlock, true, nullptr};
// Rotate 6: the orientation alone.
const OutputContract AutoOrientationMeasured{"AutoOrientationMeasured", U::kNotUsed, N::kNone, false, nullptr};
// The scaler writes while it reads the page: never over it.
const OutputContract AutoResolution{"AutoResolution", U::kWritten, N::kNewBlock, false, ResolutionOutputBytes,
                                    false, ResolutionRowStated};
const OutputContract BlankPageDetection{"BlankPageDetection", U::kNotUsed, N::kNone, false, nullptr};
const OutputContract DoFilter{"DoFilter", U::kWritten, N::kNewBlock, true, PageStrideOutputBytes};
const OutputContract FormLinesRemoval{"FormLinesRemoval", U::kWritten, N::kNewBlock, true, PageStrideOutputBytes,
                                      false, PageStrideRowStated};
const OutputContract PunchHoleRemoval{"PunchHoleRemoval", U::kWritten, N::kNewBlock, true, TightPageOutputBytes};
const OutputContract DoDespeckle{"DoDespeckle", U::kGrown, N::kNewBlock, true, nullptr, true,
                                 TightOrInPlaceStrideRowStated};
const OutputContract PatchCodeCreated{"PatchCodeCreated", U::kWritten, N::kNewBlock, false, TightPageOutputBytes,
                                      false, PageTightRowStated};
const OutputContract PatchCodeRead{"PatchCodeRead", U::kNotUsed, N::kNone, false, nullptr};
// A caller's block holds the strip asked for, by the stream's header.
const OutputContract JpegDecoder{"JpegDecoder", U::kWritten, N::kNewBlock, false, JpegStripBytes};
// The stream is written into the block given; the encoder learns its room from the step.
const OutputContract JpegEncoder{"JpegEncoder", U::kWritten, N::kNewBlock, false, JpegEncoderRoomBytes};
const OutputContract JpegEncoderEXIF{"JpegEncoderEXIF", U::kWritten, N::kNewBlock, false, JpegEncoderRoomBytes};
// A recogniser's answer comes as a new result list.
const OutputContract BarcodeDetection{"BarcodeDetection", U::kGrown, N::kNewBlock, false, nullptr};

// The feeder crops write the page's crop as the strip-wise reader does.
const OutputContract DeskewCropFeeder{"DeskewCropFeeder", U::kWritten, N::kNewBlock, false, CroppedPageBytes};
// The first document replaces the block given, which is released.
const OutputContract DeskewCropFlatbed{"DeskewCropFlatbed", U::kReplaced, N::kNewBlock, false, nullptr};
const OutputContract GetDeskewCropContImage{"GetDeskewCropContImage", U::kWritten, N::kNewBlock, false,
                                            ReportedOutputBytes};
const OutputContract SwitchBackgroundFeeder{"SwitchBackgroundFeeder", U::kWritten, N::kNewBlock, false,
                                            CroppedPageBytes};
// The first document comes in a new block, as DeskewCrop's.
const OutputContract SwitchBackgroundFlatbed{"SwitchBackgroundFlatbed", U::kGrown, N::kNewBlock, false, nullptr};
// The cut-out and the edge clean make an image of their own, laid over the page where
// its rows hold it.
const OutputContract EdgeCleanupNewImage{"EdgeCleanupNewImage", U::kReplaced, N::kNewBlock, true, nullptr};
// The fill alone writes the block given, Line rows at the page's stride; the fill engine
// answers NULL itself.
const OutputContract EdgeCleanupMarginFill{"EdgeCleanupMarginFill", U::kWritten, N::kOwnRefusal, true,
                                           PageStrideOutputBytes};
// The merged image of an earlier merge of sheets of the same size.
const OutputContract Merge2Side{"Merge2Side", U::kWritten, N::kNewBlock, false, ReportedOutputBytes};
// The tallest page of the request, by the call's arguments.
const OutputContract ContFormPaper{"ContFormPaper", U::kWritten, N::kNewBlock, false, StatedByCall};
const OutputContract BookScanCorrection{"BookScanCorrection", U::kWritten, N::kNewBlock, true, TightPageOutputBytes};
// Either output, a MultiStream one or a stored document, comes in a new block.
const OutputContract GetMultipleImageStream{"GetMultipleImageStream", U::kGrown, N::kNewBlock, false, nullptr};
const OutputContract GetMultipleImageStore{"GetMultipleImageStore", U::kReplaced, N::kNewBlock, false, nullptr};

// The four JPEG crops, made in a block of their own and copied once their size is known:
// the page at the output's depth holds a raster crop of it; a larger output (a JFIF
// stream of a small page) the export refuses.
const OutputContract JpegCrop{"JpegCrop", U::kWritten, N::kNewBlock, true, CroppedPageBytes};
// The caller's item array, as many items as pExtra gives.
const OutputContract DeskewCropOnlyDetectAngle{"DeskewCropOnlyDetectAngle", U::kWritten, N::kRefused, false,
                                               StatedByCall};
const OutputContract DeskewCropCont{"DeskewCropCont", U::kNotUsed, N::kNone, false, nullptr};
const OutputContract MultiStream{"MultiStream", U::kNotUsed, N::kNone, false, nullptr, false, MultiStreamRowStated};

}  // namespace contract

const OutputContract* const* OutputContracts(size_t* count)
{
    using namespace contract;
    static const OutputContract* const all[] = {
        &lThreshold,    &lThresholdGroupFour,    &AdvColorKeep,           &AdvColorDrop,
        &AdvColorDropGroupFour, &AdvColorDrop2, &AdvColorDrop2GroupFour, &AdvColorDrop2Automatic,
        &AdvColorDrop2AutomaticGroupFour, &GrayQuality, &AutoColorDetection, &AutoColorDetectionGroupFour,
        &BackgroundProcess, &AutoOrientation, &AutoOrientationMeasured, &AutoResolution, &BlankPageDetection,
        &DoFilter, &FormLinesRemoval, &PunchHoleRemoval, &DoDespeckle, &PatchCodeCreated, &PatchCodeRead, &JpegDecoder,
        &JpegEncoder, &JpegEncoderEXIF, &BarcodeDetection,
        &DeskewCropFeeder, &DeskewCropFlatbed, &GetDeskewCropContImage,
        &SwitchBackgroundFeeder, &SwitchBackgroundFlatbed, &EdgeCleanupNewImage, &EdgeCleanupMarginFill,
        &Merge2Side, &ContFormPaper, &BookScanCorrection, &GetMultipleImageStream, &GetMultipleImageStore,
        &JpegCrop, &DeskewCropOnlyDetectAngle, &DeskewCropCont, &MultiStream,
    };
    *count = sizeof all / sizeof all[0];
    return all;
}
