// What each export that takes *pDes does with every kind of block a caller may hand in.
// The outcomes follow from the contract each export declares for its output step
// (output_contracts.h): a row gives only the call, the record and the contract, and every
// declared contract must have a row. Caller's blocks end right before an inaccessible
// page (GuardedBlock), and a block of the library written past is caught by the address
// sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export_calls.h"
#include "guarded_block.h"
#include "imagelib/cleanup/barcode_param.h"
#include "imagelib/services/output_contracts.h"
#include "imagelib/services/result_codes.h"
#include "veltro/cleanup_exports.h"
#include "veltro/code_exports.h"
#include "veltro/colour_exports.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/page_output_exports.h"
#include "veltro/threshold_exports.h"

// Exported by the library without a public prototype.
extern "C" int64_t DoDespeckle(const void*, void**, NIDATA*, void*, int64_t*);

namespace {

// The block handed in *pDes.
enum Given {
    kNull,
    kEarlier,
    kOthers,
    kShortLibrary,
    kReleased,
    kIntoBlock,
    kPage,
    kPageInBlock,
    kCallersSized,
    kForeign,
    kGivenCount
};
const char* const kGivenNames[] = {"NULL", "its earlier output", "another export's block",
                                   "a short block of the library", "a released block of the library",
                                   "a pointer into a block of the library", "the page",
                                   "the page inside a block of the library", "a caller's block of the stated size",
                                   "a block the library did not hand out"};

// What the export does with it.
enum class Outcome {
    Made,       // success: a new block of the library in *pDes
    WrittenIn,  // success: the output written into the given block
    Replaced,   // success: the given block released, a new one in *pDes
    Grown,      // success: the given block grown (moved or kept) with the allocator
    InPlace,    // success: the output laid over the page
    Refused,    // -4007 / -1018, the block left as it was
    NoOutput,   // success: nothing rendered, *pDes as given
    Fails,      // another failure, *pDes as given
    NotAsked,   // a block the library cannot tell from a caller's block of the stated size
};

struct Row {
    const char* name;
    Call call;
    NIDATA (*record)();
    // The declared contract the call runs under; nullptr for a record refused first.
    const OutputContract* contract;
    // The record is refused before *pDes is looked at: every call fails alike.
    bool recordRefused = false;
    // The call reads a stream made from the page, not the page: the kinds that hand the
    // page in *pDes do not apply.
    bool streamSource = false;
    // A size the header states by an earlier call or the call's own arguments, which the
    // record alone does not give.
    uint64_t (*callStated)(const NIDATA&) = nullptr;
    // No output is made (no recogniser installed): where the contract hands one out,
    // *pDes stays as given and unwritten.
    bool noAnswer = false;
};

// --- pages: a light document with marks on a dark backing ---------------------------

constexpr uint32_t kWidth = 96, kLines = 72;

NIDATA Page(uint8_t mode, uint8_t scanType, uint32_t width = kWidth, uint32_t lines = kLines)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = scanType;
    in.ScanMode = mode;
    in.BitsPerPixel = mode == kModeBW ? 1 : mode == kModeGray ? 8 : 24;
    in.SamplePerPixel = mode == kModeRGB ? 3 : 1;
    in.Pixel = width;
    in.Line = lines;
    in.BytesPerLine = (width * in.BitsPerPixel + 7) / 8;
    in.XRes = in.YRes = 100;
    in.BackgroundColor = 16;
    in.CurPages = 1;
    ni.OutImage.OutMode = mode;
    return ni;
}

// A 1-bit page has its dark pixels set.
std::unique_ptr<GuardedBlock> Lay(const NIInImage& in)
{
    auto page = std::make_unique<GuardedBlock>(size_t(in.BytesPerLine) * in.Line, 0);
    const uint32_t channels = in.BitsPerPixel / 8;
    for (uint32_t y = 0; y < in.Line; ++y)
        for (uint32_t x = 0; x < in.Pixel; ++x) {
            const bool paper = y >= 10 && y < in.Line - 10 && x >= 14 && x < in.Pixel - 14;
            const uint8_t value = !paper ? 16 : (x / 5 + y / 4) % 7 == 0 ? 60 : 225;
            uint8_t* row = page->data() + size_t(y) * in.BytesPerLine;
            if (channels == 0 && value < 128) row[x / 8] |= uint8_t(0x80 >> x % 8);
            for (uint32_t c = 0; c < channels; ++c) row[x * channels + c] = value;
        }
    return page;
}

NIDATA FeederCrop()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
    return ni;
}
NIDATA PlainFeederCrop()
{
    NIDATA ni = FeederCrop();
    ni.OutImage.AutoCrop |= 0x10;
    return ni;
}
NIDATA FlatbedCrop()
{
    NIDATA ni = Page(kModeGray, 0, 2 * kWidth, 2 * kLines);  // a document of inches, as the engine looks for
    ni.InImage.BackgroundColor = 0;
    ni.OutImage.AutoCrop = 0x80;
    ni.OutImage.Rotate = 1;
    return ni;
}
NIDATA Steps(uint8_t mode, uint8_t steps)
{
    NIDATA ni = Page(mode, 1);
    ni.OutImage.EdgeCleanup = steps;
    ni.OutImage.Edge = {3, 3, 3, 3};
    ni.OutImage.Gray.BackgroundColor = 255;
    return ni;
}
NIDATA EdgeClean() { return Steps(kModeRGB, 0x02); }
NIDATA CutOut() { return Steps(kModeGray, 0x04); }
NIDATA MarginFill() { return Steps(kModeGray, 0x01); }
NIDATA MergeSides()
{
    NIDATA ni = FeederCrop();
    ni.InImage.ScanType = 2;
    ni.OutImage.Merge2Side = 1;
    return ni;
}
NIDATA FormStrip()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.InImage.XRes = ni.InImage.YRes = 50;
    return ni;
}
NIDATA BookPage() { return Page(kModeGray, 1); }
NIDATA StreamPage()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.BW.BytesPerLine = uint16_t(ni.InImage.Pixel / 8);
    ni.OutImage.BW.BWThreshold = 128;
    return ni;
}
NIDATA TwoDocuments()
{
    NIDATA ni = Page(kModeGray, 0, 660, 420);
    ni.InImage.BackgroundColor = 0;
    ni.OutImage.AutoCrop = 0x80;
    return ni;
}
template <uint8_t Mode>
NIDATA Dotted()
{
    NIDATA ni = Page(Mode, 1);
    ni.OutImage.Noise.ratio = 50;
    ni.OutImage.Noise.dotsNumber = 3;
    return ni;
}
template <uint8_t Mode>
NIDATA Upright()
{
    return Page(Mode, 1);  // Rotate 0: the page is turned, not only measured
}
// A colour page to 1-bit rows, with the Group 4 code (Compression 1 or 2) or without (0).
template <uint8_t Compression, uint8_t AdvDrop = 0>
NIDATA BlackAndWhite()
{
    NIDATA ni = Page(kModeRGB, 1);
    NIBWOutput& bw = ni.OutImage.BW;
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.ACThreshold = 99;
    bw.Mode = 1;
    bw.DyThreshold = 20;
    bw.BWThreshold = 128;
    bw.BytesPerLine = uint16_t((ni.InImage.Pixel + 7) / 8);
    bw.ColorFilter = 1;
    bw.DropThreshold = 20;
    bw.Compression = Compression;
    bw.AdvDrop = AdvDrop;
    return ni;
}
// A colour page to its plain gray.
NIDATA PlainGray()
{
    NIDATA ni = Page(kModeRGB, 1);
    ni.OutImage.OutMode = kModeGray;
    ni.OutImage.Gray.Mode = 2;
    return ni;
}
NIDATA FormLines()
{
    NIDATA ni = Page(kModeBW, 1);
    ni.InImage.BytesPerLine += 3;  // the output keeps the input's row distance
    ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
    ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = 20;
    return ni;
}
template <uint8_t Filter>
NIDATA Filtered()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.OutImage.Filter = Filter;
    ni.OutImage.Mask.FilterMaskSize = 3;
    return ni;
}
// Orientation reported, the page not turned.
NIDATA Measured()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.OutImage.Rotate = 6;
    return ni;
}
NIDATA AtResolution()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = kModeGray;
    return ni;
}
NIDATA GrayJpeg()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 3;
    return ni;
}
NIDATA ColourJpeg()
{
    NIDATA ni = Page(kModeRGB, 1);
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = 3;
    return ni;
}
// 24-bit rows to 32-bit ones, uncropped: more bytes than the page's rows hold.
NIDATA WidenedCrop()
{
    NIDATA ni = Page(kModeRGB, 1);
    ni.OutImage.OutMode = kModeRGBPad;
    return ni;
}

// --- the exports, each through one signature ----------------------------------------

int64_t StripCrop(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t lines = 0;
    const int64_t msg = DeskewCropCont(src, nullptr, ni, nullptr, status, &lines);
    if (msg != SS_SUCCESS) return msg;
    return GetDeskewCropContImage(src, des, ni, nullptr, status, lines);
}

// What MultiStream left in the list is fetched and dropped, so that no later call finds it.
void DropWaitingOutputs(const void* src, const NIDATA& ni)
{
    for (int64_t left = 1, n = 0; left > 0 && n < 4; ++n) {
        void* dropped = nullptr;
        NIDATA any = ni;
        any.OutImage.OutMode = 0;
        if (GetMultipleImage(src, &dropped, &any, nullptr, &left) != SS_SUCCESS) break;
        FreeMemory(dropped);
    }
}

// A MultiStream output fetched.
int64_t StreamOutput(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t made = 0;
    const int64_t msg = MultiStream(src, nullptr, ni, nullptr, &made);
    if (msg != SS_SUCCESS) return msg;
    const int64_t result = GetMultipleImage(src, des, ni, nullptr, status);
    DropWaitingOutputs(src, *ni);
    return result;
}

// MultiStream itself, *pDes handed to it.
int64_t StreamsMade(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    const int64_t msg = MultiStream(src, des, ni, nullptr, status);
    DropWaitingOutputs(src, *ni);
    return msg;
}

// DeskewCropCont itself, *pDes handed to it; the side's image is fetched and dropped
// after it, so that the engine is not left mid-side.
int64_t StripCropAlone(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t lines = 0, fetched = 0;
    const int64_t msg = DeskewCropCont(src, des, ni, nullptr, status, &lines);
    if (msg != SS_SUCCESS) return msg;
    void* image = nullptr;
    if (GetDeskewCropContImage(src, &image, ni, nullptr, &fetched, lines) == SS_SUCCESS) FreeMemory(image);
    return msg;
}

constexpr int64_t kAngleCapacity = 4;

int64_t DetectedAngles(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t capacity = kAngleCapacity;
    return DeskewCropOnlyDetectAngle(src, des, ni, &capacity, status);
}

// Two documents on a black flatbed: DeskewCrop hands out the first, GetMultipleImage the
// second. The row's page is not used.
int64_t StoredDocument(const void*, void** des, NIDATA* ni, int64_t* status)
{
    NIDATA page = *ni;
    NIInImage& in = page.InImage;
    std::vector<uint8_t> pixels(size_t(in.BytesPerLine) * in.Line, 0);
    for (uint32_t y = 60; y < in.Line - 60; ++y)
        for (uint32_t x = 0; x < in.Pixel; ++x)
            if ((x >= 60 && x < 260) || (x >= 400 && x < 600)) pixels[size_t(y) * in.BytesPerLine + x] = 230;
    void* first = nullptr;
    int64_t left = 0;
    if (DeskewCrop(pixels.data(), &first, &page, nullptr, &left) != SS_SUCCESS) return SS_UNKNOWNFAIL;
    FreeMemory(first);
    if (left < 1) return SS_UNKNOWNFAIL;
    return GetMultipleImage(pixels.data(), des, ni, nullptr, status);
}

int64_t MergeWithItself(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return Merge2Side(src, des, ni, src, status);
}

constexpr int64_t kPatchTypeFirstForTable = -1025;

int64_t CreatedPatchCode(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t type = kPatchTypeFirstForTable;
    return PatchCode(src, des, ni, &type, status);
}

int64_t ReadPatchCode(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return PatchCode(src, des, ni, nullptr, status);
}

// The page encoded into a stream of its own, then decoded whole into *pDes.
int64_t DecodedJpeg(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t msg = JpegEncoder(src, &stream, ni, &size, status);
    if (msg != SS_SUCCESS) return msg;
    msg = JpegDecoder(stream, des, ni, &size, status);
    FreeMemory(stream);
    return msg;
}

int64_t EncodedJpeg(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    uint64_t size = 0;
    return JpegEncoder(src, des, ni, &size, status);
}

int64_t EncodedJpegWithExif(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    EXIFInfo exif{};
    std::memset(exif.Software, 's', sizeof exif.Software - 1);
    std::memset(exif.Artist, 'a', sizeof exif.Artist - 1);
    uint64_t size = 0;
    return JpegEncoderEXIF(src, des, ni, &exif, &size, status);
}

int64_t DetectedBarcode(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    BarcodeParam param{};
    param.Pixel = param.Line = -1;
    return BarcodeDetection(src, des, ni, &param, status);
}

constexpr float kFormLength = 1.0f, kFormOverlap = 0.1f;
constexpr int64_t kFormHoles = 5;

int64_t FinishedForm(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t getImage = 0, reset = 0;
    const int64_t msg =
        ContFormPaper(src, des, ni, &getImage, status, 1, kFormLength, kFormHoles, kFormOverlap, kFormOverlap);
    ContFormPaper(nullptr, nullptr, nullptr, nullptr, &reset, 0, 0, 0, 0, 0);
    return msg;
}

// --- the sizes the headers state ----------------------------------------------------

// The image DeskewCropCont reports for the page.
uint64_t ReportedStripCrop(const NIDATA& ni)
{
    NIDATA probe = ni;
    const std::unique_ptr<GuardedBlock> page = Lay(probe.InImage);
    int64_t lines = 0, status = 0;
    if (DeskewCropCont(page->data(), nullptr, &probe, nullptr, &status, &lines) != SS_SUCCESS) return 0;
    return ReportedOutputBytes(probe);
}

// The caller's array of DeskewCropOnlyDetectAngle: as many items as the capacity it gives.
uint64_t AngleItems(const NIDATA&) { return kAngleCapacity * sizeof(CropAngleItem); }

uint64_t PageRows(const NIDATA& ni) { return uint64_t(ni.InImage.BytesPerLine) * ni.InImage.Line; }

// The merged image's size, as an earlier merge of the same sheet reports it.
uint64_t MergedSize(const NIDATA& ni)
{
    NIDATA probe = ni;
    const std::unique_ptr<GuardedBlock> page = Lay(probe.InImage);
    void* out = nullptr;
    int64_t status = 0;
    if (MergeWithItself(page->data(), &out, &probe, &status) != SS_SUCCESS) return 0;
    FreeMemory(out);
    return uint64_t(probe.OutImage.ImageWidth) * probe.OutImage.ImageHeight * probe.InImage.BitsPerPixel / 8;
}

// The tallest page of the request, by the header's rule (every length rounded up).
uint64_t TallestFormPage(const NIDATA& ni)
{
    const double res = ni.InImage.YRes, length = kFormLength;
    const double cut = std::max(length + 0.24, 1.2 * length + length / kFormHoles);
    const double lines = std::ceil(2 * kFormOverlap * res) + std::ceil(cut * res) + std::ceil(0.2 * res) + 2;
    return uint64_t(lines) * ni.InImage.Pixel * ni.InImage.BitsPerPixel / 8;
}

// --- the table ----------------------------------------------------------------------

using O = Outcome;

const Row kRows[] = {
    {"lThresholdGroupFourTiff", Plain<lThreshold>, BlackAndWhite<1>, &contract::lThresholdGroupFour},
    {"lThresholdGroupFour", Plain<lThreshold>, BlackAndWhite<2>, &contract::lThresholdGroupFour},
    // Without the code the rows go into the caller's block.
    {"lThreshold", Plain<lThreshold>, BlackAndWhite<0>, &contract::lThreshold},
    {"DeskewCropFlatbed", Plain<DeskewCrop>, FlatbedCrop, &contract::DeskewCropFlatbed},
    {"DeskewCropFeeder", Plain<DeskewCrop>, FeederCrop, &contract::DeskewCropFeeder},
    {"DeskewCropFeederPlainEngine", Plain<DeskewCrop>, PlainFeederCrop, &contract::DeskewCropFeeder},
    {"SwitchBackgroundFeeder", Plain<SwitchBackground>, FeederCrop, &contract::SwitchBackgroundFeeder},
    {"SwitchBackgroundFlatbed", Plain<SwitchBackground>, FlatbedCrop, &contract::SwitchBackgroundFlatbed},
    {"GetDeskewCropContImage", StripCrop, FeederCrop, &contract::GetDeskewCropContImage, false, false,
     ReportedStripCrop},
    {"EdgeCleanupEdgeClean", Plain<EdgeCleanup>, EdgeClean, &contract::EdgeCleanupNewImage},
    {"EdgeCleanupCutOut", Plain<EdgeCleanup>, CutOut, &contract::EdgeCleanupNewImage},
    {"EdgeCleanupMarginFill", Plain<EdgeCleanup>, MarginFill, &contract::EdgeCleanupMarginFill},
    {"Merge2Side", MergeWithItself, MergeSides, &contract::Merge2Side, false, false, MergedSize},
    {"ContFormPaper", FinishedForm, FormStrip, &contract::ContFormPaper, false, false, TallestFormPage},
    {"BookScanCorrection", Plain<BookScanCorrection>, BookPage, &contract::BookScanCorrection},
    {"GetMultipleImageStream", StreamOutput, StreamPage, &contract::GetMultipleImageStream},
    {"GetMultipleImageStore", StoredDocument, TwoDocuments, &contract::GetMultipleImageStore},
    {"DoDespeckle", Plain<DoDespeckle>, Dotted<kModeBW>, &contract::DoDespeckle},
    // 1-bit pages only: a gray page is refused before *pDes is looked at.
    {"DoDespeckleGray", Plain<DoDespeckle>, Dotted<kModeGray>, nullptr, true},
    {"AutoOrientation", Plain<AutoOrientation>, Upright<kModeGray>, &contract::AutoOrientation},
    {"AutoOrientationBW", Plain<AutoOrientation>, Upright<kModeBW>, &contract::AutoOrientation},
    {"AutoOrientationMeasured", Plain<AutoOrientation>, Measured, &contract::AutoOrientationMeasured},
    {"AutoResolution", Plain<AutoResolution>, AtResolution, &contract::AutoResolution},
    {"BlankPageDetection", Plain<BlankPageDetection>, BookPage, &contract::BlankPageDetection},
    {"AdvColorKeep", Plain<AdvColorKeep>, BlackAndWhite<0>, &contract::AdvColorKeep},
    {"AdvColorDrop", Plain<AdvColorDrop>, BlackAndWhite<0, 1>, &contract::AdvColorDrop},
    {"AdvColorDropGroupFourTiff", Plain<AdvColorDrop>, BlackAndWhite<1, 1>, &contract::AdvColorDropGroupFour},
    {"AdvColorDropGroupFour", Plain<AdvColorDrop>, BlackAndWhite<2, 1>, &contract::AdvColorDropGroupFour},
    {"AdvColorDrop2", Plain<AdvColorDrop2>, BlackAndWhite<0, 1>, &contract::AdvColorDrop2},
    {"AdvColorDrop2GroupFourTiff", Plain<AdvColorDrop2>, BlackAndWhite<1, 1>, &contract::AdvColorDrop2GroupFour},
    {"AdvColorDrop2GroupFour", Plain<AdvColorDrop2>, BlackAndWhite<2, 1>, &contract::AdvColorDrop2GroupFour},
    {"AdvColorDrop2Automatic", Plain<AdvColorDrop2>, BlackAndWhite<0, 0x41>, &contract::AdvColorDrop2Automatic},
    {"AdvColorDrop2AutomaticGroupFourTiff", Plain<AdvColorDrop2>, BlackAndWhite<1, 0x41>,
     &contract::AdvColorDrop2AutomaticGroupFour},
    {"AdvColorDrop2AutomaticGroupFour", Plain<AdvColorDrop2>, BlackAndWhite<2, 0x41>,
     &contract::AdvColorDrop2AutomaticGroupFour},
    {"GrayQuality", Plain<GrayQuality>, PlainGray, &contract::GrayQuality},
    // A page that is not colour goes out black and white.
    {"AutoColorDetection", Plain<AutoColorDetection>, BlackAndWhite<0>, &contract::AutoColorDetection},
    {"AutoColorDetectionGroupFourTiff", Plain<AutoColorDetection>, BlackAndWhite<1>,
     &contract::AutoColorDetectionGroupFour},
    {"AutoColorDetectionGroupFour", Plain<AutoColorDetection>, BlackAndWhite<2>, &contract::AutoColorDetectionGroupFour},
    {"BackgroundProcess", Plain<BackgroundProcess>, BookPage, &contract::BackgroundProcess},
    {"FormLinesRemoval", Plain<FormLinesRemoval>, FormLines, &contract::FormLinesRemoval},
    {"DoFilterSharpen", Plain<DoFilter>, Filtered<2>, &contract::DoFilter},
    // No filter: the page copied.
    {"DoFilterNone", Plain<DoFilter>, Filtered<0>, &contract::DoFilter},
    {"DoFilterUnknown", Plain<DoFilter>, Filtered<4>, &contract::DoFilter},
    {"PunchHoleRemoval", Plain<PunchHoleRemoval>, BookPage, &contract::PunchHoleRemoval},
    {"PatchCodeCreated", CreatedPatchCode, BookPage, &contract::PatchCodeCreated},
    {"PatchCodeRead", ReadPatchCode, BookPage, &contract::PatchCodeRead},
    {"JpegDecoder", DecodedJpeg, GrayJpeg, &contract::JpegDecoder, false, true},
    {"JpegEncoder", EncodedJpeg, GrayJpeg, &contract::JpegEncoder},
    {"JpegEncoderColour", EncodedJpeg, ColourJpeg, &contract::JpegEncoder},
    // The longest Exif texts: the segment inserted in place behind the stream's head.
    {"JpegEncoderEXIF", EncodedJpegWithExif, ColourJpeg, &contract::JpegEncoderEXIF},
    // The grown list needs a recogniser: its unit tests install one.
    {"BarcodeDetection", DetectedBarcode, BookPage, &contract::BarcodeDetection, false, false, nullptr, true},
    {"JpegCrop", JpegCropRaw, FeederCrop, &contract::JpegCrop},
    {"JpegCropEx", JpegCropExRaw<false>, FeederCrop, &contract::JpegCrop},
    {"JpegCropCont", JpegCropContRaw, FeederCrop, &contract::JpegCrop},
    {"JpegCropContEx", JpegCropExRaw<true>, FeederCrop, &contract::JpegCrop},
    // The page's 24-bit rows cannot hold the 32-bit output: not taken in place.
    {"JpegCropWidened", JpegCropRaw, WidenedCrop, &contract::JpegCrop},
    {"JpegCropContExWidened", JpegCropExRaw<true>, WidenedCrop, &contract::JpegCrop},
    {"JpegCropJfif", JpegCropRaw, GrayJpeg, &contract::JpegCrop},
    {"DeskewCropOnlyDetectAngle", DetectedAngles, FeederCrop, &contract::DeskewCropOnlyDetectAngle, false, false,
     AngleItems},
    {"DeskewCropOnlyDetectAngleFlatbed", DetectedAngles, TwoDocuments, &contract::DeskewCropOnlyDetectAngle, false,
     false, AngleItems},
    {"DeskewCropCont", StripCropAlone, FeederCrop, &contract::DeskewCropCont},
    {"MultiStream", StreamsMade, StreamPage, &contract::MultiStream},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// What the contract makes of each kind of block.
Outcome FromContract(const OutputContract& c, Given g, const NIDATA& ni)
{
    using U = OutputUse;
    if (c.use == U::kNotUsed) return O::NoOutput;
    const bool written = c.use == U::kWritten;
    const Outcome taken = written ? O::WrittenIn : c.use == U::kGrown ? O::Grown : O::Replaced;
    switch (g) {
    case kNull:
        switch (c.onNull) {
        case NullOutput::kRefused: return O::Refused;
        case NullOutput::kNewBlock: return O::Made;
        case NullOutput::kOwnRefusal: return O::Fails;
        default: return O::NoOutput;
        }
    case kEarlier:
    case kOthers: return taken;
    case kShortLibrary: return written ? O::Refused : taken;
    // A released block or a foreign one is a caller's block to an export that takes one.
    case kReleased:
    case kForeign: return written && c.stated ? O::NotAsked : O::Refused;
    case kIntoBlock: return O::Refused;
    // In place only where the page's rows hold the output.
    case kPage: return c.takesPage && (!c.stated || c.stated(ni) <= PageRows(ni)) ? O::InPlace : O::Refused;
    // Written as it is, the block would be written while the page in it is read.
    case kPageInBlock: return written ? O::Refused : taken;
    case kCallersSized: return written && c.stated ? O::WrittenIn : O::Refused;
    default: return O::NotAsked;
    }
}

Outcome Expected(const Row& r, Given g)
{
    if (r.recordRefused) return g == kEarlier ? O::NotAsked : O::Fails;
    if (r.streamSource && (g == kPage || g == kPageInBlock)) return O::NotAsked;
    const Outcome o = FromContract(*r.contract, g, r.record());
    return r.noAnswer && o != O::Refused && o != O::NotAsked ? O::NoOutput : o;
}

uint64_t StatedSize(const Row& r, const NIDATA& ni)
{
    if (r.callStated) return r.callStated(ni);
    return r.contract && r.contract->stated ? r.contract->stated(ni) : 0;
}

// A block of the library of at least `bytes`: a gray page's edge clean, 4 rows of it.
void* LibraryBlock(uint64_t bytes)
{
    NIDATA ni = Steps(kModeGray, 0x02);
    ni.InImage.Line = 4;
    ni.InImage.Pixel = ni.InImage.BytesPerLine = uint32_t(std::max<uint64_t>(4, (bytes + 3) / 4));
    std::vector<uint8_t> page(size_t(ni.InImage.Pixel) * ni.InImage.Line, 200);
    void* out = nullptr;
    int64_t status = 0;
    EXPECT_EQ(EdgeCleanup(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
    return out;
}

// A block of the library smaller than any output of the table: 16 bytes.
void* ShortLibraryBlock() { return LibraryBlock(16); }

// A block of the library that holds any output of the row.
void* RoomyLibraryBlock(const Row& r, const NIDATA& ni)
{
    return LibraryBlock(std::max<uint64_t>(StatedSize(r, ni), 8 * PageRows(ni)));
}

// The row's output, for *pDes NULL or, where NULL makes none, a block of the library that
// holds it; NULL when the call failed.
void* EarlierOutput(const Row& r)
{
    NIDATA ni = r.record();
    const std::unique_ptr<GuardedBlock> page = Lay(ni.InImage);
    void* out = Expected(r, kNull) == O::Made ? nullptr : RoomyLibraryBlock(r, ni);
    int64_t status = 0;
    if (r.call(page->data(), &out, &ni, &status) == SS_SUCCESS) return out;
    if (out) FreeMemory(out);
    return nullptr;
}

class OutputBlockTable : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

TEST_P(OutputBlockTable, EachKindOfBlock)
{
    const Row& r = GetParam();
    for (int k = 0; k < kGivenCount; ++k) {
        const Given g = Given(k);
        const Outcome want = Expected(r, g);
        if (want == O::NotAsked) continue;
        SCOPED_TRACE(kGivenNames[g]);
        NIDATA ni = r.record();
        const std::unique_ptr<GuardedBlock> page = Lay(ni.InImage);
        const std::vector<uint8_t> pageBefore(page->data(), page->data() + page->size());
        uint8_t* src = page->data();
        std::unique_ptr<GuardedBlock> callers;
        void* given = nullptr;
        void* library = nullptr;  // the block of the library handed in (or holding what is)
        switch (g) {
        case kEarlier:
            given = library = EarlierOutput(r);
            ASSERT_NE(given, nullptr) << "no earlier output to hand in";
            break;
        case kOthers: given = library = RoomyLibraryBlock(r, ni); break;
        case kShortLibrary: given = library = ShortLibraryBlock(); break;
        case kIntoBlock:
            library = ShortLibraryBlock();
            given = static_cast<uint8_t*>(library) + 4;
            break;
        case kPage: given = src; break;
        case kPageInBlock:
            given = library = LibraryBlock(pageBefore.size() + 64);
            src = static_cast<uint8_t*>(given) + 64;
            std::memcpy(src, pageBefore.data(), pageBefore.size());
            break;
        case kCallersSized: {
            const uint64_t stated = StatedSize(r, ni);
            callers = std::make_unique<GuardedBlock>(stated ? size_t(stated) : 4096, 0x5A);
            given = callers->data();
            break;
        }
        case kForeign:
            callers = std::make_unique<GuardedBlock>(64, 0x5A);
            given = callers->data();
            break;
        default: break;
        }
        if (g == kReleased) {
            // Released right before the call, with no block of the library made between:
            // the export sees an address that is no live block.
            given = ShortLibraryBlock();
            FreeMemory(given);
        }
        // The bytes a block of the library handed in held, for a call that makes no output.
        std::vector<uint8_t> held;
        if (want == O::NoOutput && library == given && given)
            held.assign(static_cast<uint8_t*>(given), static_cast<uint8_t*>(given) + 16);
        void* out = given;
        int64_t status = 0;
        const int64_t msg = r.call(src, &out, &ni, &status);
        switch (want) {
        case O::Made:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_NE(out, nullptr);
            break;
        case O::WrittenIn:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_EQ(out, given);
            break;
        case O::Replaced:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_NE(out, nullptr);
            EXPECT_NE(out, given);
            break;
        case O::Grown:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_NE(out, nullptr);
            break;
        case O::InPlace:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_EQ(out, page->data());
            break;
        case O::Refused:
            EXPECT_EQ(msg, SS_ILLEGALINPUTBUFFER);
            EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
            EXPECT_EQ(out, given);
            if (callers) {
                EXPECT_TRUE(callers->AllBytesAre(0x5A)) << "the refused block was written";
            }
            if (g == kPage || g == kPageInBlock) {
                EXPECT_TRUE(std::memcmp(src, pageBefore.data(), pageBefore.size()) == 0) << "the page was written";
            }
            break;
        case O::NoOutput:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_EQ(out, given);
            if (callers) {
                EXPECT_TRUE(callers->AllBytesAre(0x5A)) << "the block was written";
            }
            if (!held.empty()) {
                EXPECT_TRUE(std::memcmp(given, held.data(), held.size()) == 0) << "the block given was written";
            }
            break;
        case O::Fails:
            EXPECT_LT(msg, 0);
            EXPECT_EQ(out, given);
            break;
        case O::NotAsked: break;
        }
        // The given block of the library is the caller's again unless the export took it.
        const bool taken = msg == SS_SUCCESS && (want == O::Replaced || want == O::Grown);
        if (library && !taken) FreeMemory(library);
        if (out && out != page->data() && (out != given || taken)) FreeMemory(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, OutputBlockTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// An export that declares its contract cannot be left out of the table.
TEST(OutputBlockTableRows, EveryDeclaredContractHasARow)
{
    size_t count = 0;
    const OutputContract* const* contracts = OutputContracts(&count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(std::any_of(std::begin(kRows), std::end(kRows),
                                [&](const Row& r) { return r.contract == contracts[i]; }))
            << contracts[i]->name << " has no row";
}

}  // namespace
