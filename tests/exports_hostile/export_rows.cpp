// The rows: pages, records and calls, and the sizes the headers state.
#include "export_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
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

namespace hostile {

namespace {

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

}  // namespace

uint64_t PageRows(const NIDATA& ni) { return StrideOf(ni.InImage) * (uint64_t(ni.InImage.y) + ni.InImage.Line); }

namespace {

// Whether the region's pixel (x, y) lies on the paper: 14 pixels in from the sides and 10
// from the top and bottom, the sheet turned by `degrees` about the region's centre.
bool OnPaper(const NIInImage& in, uint32_t x, uint32_t y, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double cx = in.Pixel / 2.0, cy = in.Line / 2.0, dx = x - cx, dy = y - cy;
    const double u = cx + dx * c + dy * s, v = cy - dx * s + dy * c;
    return v >= 10 && v < in.Line - 10.0 && u >= 14 && u < in.Pixel - 14.0;
}

// The record's region (from x, y at its stride) in a buffer of exactly its rows, 0 around
// it: a sheet turned by `Degrees` on a dark backing. A 1-bit page has its dark pixels set.
template <int Degrees>
std::unique_ptr<GuardedBlock> LayTurned(const NIInImage& in)
{
    NIDATA ni{};
    ni.InImage = in;
    auto page = std::make_unique<GuardedBlock>(size_t(PageRows(ni)), 0);
    const uint32_t channels = in.BitsPerPixel / 8;
    for (uint32_t y = 0; y < in.Line; ++y)
        for (uint32_t x = 0; x < in.Pixel; ++x) {
            const bool paper = OnPaper(in, x, y, Degrees);
            const uint8_t value = !paper ? 16 : (x / 5 + y / 4) % 7 == 0 ? 60 : 225;
            uint8_t* row = page->data() + (size_t(in.y) + y) * StrideOf(in);
            const uint32_t at = in.x + x;
            if (channels == 0 && value < 128) row[at / 8] |= uint8_t(0x80 >> at % 8);
            for (uint32_t c = 0; c < channels; ++c) row[at * channels + c] = value;
        }
    return page;
}

std::unique_ptr<GuardedBlock> Lay(const NIInImage& in) { return LayTurned<0>(in); }

// The page with its marks red: a colour page.
std::unique_ptr<GuardedBlock> LayColour(const NIInImage& in)
{
    std::unique_ptr<GuardedBlock> page = Lay(in);
    for (uint32_t y = 0; y < in.Line; ++y) {
        uint8_t* px = page->data() + (size_t(in.y) + y) * StrideOf(in) + size_t(in.x) * 3;
        for (uint32_t x = 0; x < in.Pixel; ++x, px += 3)
            if (px[0] == 60) px[0] = 200;
    }
    return page;
}

// The length of the stream LayStream laid last: the table's calls run one at a time.
uint64_t laidStreamBytes = 0;

// JPEGQuality: quality step 3, its colour sampled as bits 4-6 say (0: chroma halved
// across, 2: halved both ways, in MCUs of 16 x 16).
constexpr uint8_t kHalvedChroma = 3, kQuarteredChroma = 0x23;

// The record's page encoded as a JFIF stream, in a buffer of exactly its bytes: the page a
// decoder reads.
template <uint8_t Quality>
std::unique_ptr<GuardedBlock> LayStreamAt(const NIInImage& in)
{
    NIDATA ni{};
    ni.InImage = in;
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = Quality;
    const std::unique_ptr<GuardedBlock> raster = Lay(in);
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    EXPECT_EQ(JpegEncoder(raster->data(), &stream, &ni, &size, &status), SS_SUCCESS);
    auto page = std::make_unique<GuardedBlock>(size_t(size), 0);
    if (stream) std::memcpy(page->data(), stream, size_t(size));
    FreeMemory(stream);
    laidStreamBytes = size;
    return page;
}
constexpr auto LayStream = LayStreamAt<kHalvedChroma>;
constexpr auto LayQuarteredStream = LayStreamAt<kQuarteredChroma>;

}  // namespace

std::unique_ptr<GuardedBlock> LayFor(const Row& r, const NIInImage& in) { return r.lay ? r.lay(in) : Lay(in); }

namespace {

template <uint32_t Width = kWidth, uint32_t Lines = kLines>
NIDATA FeederCropOf()
{
    NIDATA ni = Page(kModeGray, 1, Width, Lines);
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
    return ni;
}
NIDATA FeederCrop() { return FeederCropOf(); }
// A sheet of two inches by three, laid turned by a few degrees: a crop that falls back to
// the sheet's extent without the turn (or to no crop) hands out other pixels.
constexpr auto TurnedSheet = FeederCropOf<260, 360>;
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
NIDATA StreamPageOf(uint8_t mode, uint8_t outMode)
{
    NIDATA ni = Page(mode, 1);
    ni.OutImage.OutMode = outMode;
    ni.OutImage.BW.BytesPerLine = uint16_t(ni.InImage.Pixel / 8);
    ni.OutImage.BW.BWThreshold = 128;
    return ni;
}
NIDATA StreamPage() { return StreamPageOf(kModeGray, kModeBW); }
NIDATA PhotoGrayStreamPage()
{
    NIDATA ni = StreamPageOf(kModeRGB, kModeBW | kModeGray);
    ni.OutImage.Gray.Mode = 1;  // the photo enhancement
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
// A 1-bit output asked of a gray page with rows longer than the page's: the turn keeps the
// page's depth whatever OutMode asks, and its rows are no rows of BW.BytesPerLine bytes.
NIDATA UprightAskedBW()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.BW.BytesPerLine = uint16_t(4 * kWidth);
    return ni;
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
// A threshold that takes the red marks of LayColour for a colour page.
NIDATA ColourFound()
{
    NIDATA ni = BlackAndWhite<0>();
    ni.OutImage.ACThreshold = 20;
    return ni;
}

// A page to its plain gray: a colour page converted, a gray one copied.
template <uint8_t Mode>
NIDATA PlainGray()
{
    NIDATA ni = Page(Mode, 1);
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
template <uint32_t Width = kWidth, uint32_t Lines = kLines>
NIDATA GrayJpegOf()
{
    NIDATA ni = Page(kModeGray, 1, Width, Lines);
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = kHalvedChroma;
    return ni;
}
template <uint8_t Quality = kHalvedChroma, uint32_t Width = kWidth, uint32_t Lines = kLines>
NIDATA ColourJpegOf()
{
    NIDATA ni = Page(kModeRGB, 1, Width, Lines);
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = Quality;
    return ni;
}
constexpr auto GrayJpeg = GrayJpegOf<>;
constexpr auto ColourJpeg = ColourJpegOf<>;
// 97 x 75 pixels, a multiple of no block and no MCU: the encoder pads every edge. Colour
// is sampled in MCUs of 16 x 16.
constexpr uint32_t kOddWidth = 97, kOddLines = 75;
constexpr auto GrayJpegOddSize = GrayJpegOf<kOddWidth, kOddLines>;
constexpr auto ColourJpegOddSize = ColourJpegOf<kQuarteredChroma, kOddWidth, kOddLines>;
// The record's page decoded in strips of 16 lines.
template <NIDATA (*Record)()>
NIDATA InStrips()
{
    NIDATA ni = Record();
    ni.OutImage.Jpeg.JPEGDecodeLines = 16;
    return ni;
}
// A colour page of two inches by one and a half, its paper filled white by the background
// engine.
NIDATA BackgroundPage()
{
    NIDATA ni = Page(kModeRGB, 1, 200, 160);
    ni.OutImage.BackgroundSmooth = 0x50;
    ni.OutImage.Mask.BackgroundSensitivity = 3;
    NIColorOutput& colour = ni.OutImage.Color;
    colour.BackgroundColorR = colour.BackgroundColorG = colour.BackgroundColorB = 255;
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

// A MultiStream output fetched: the first, or the first of the mode asked.
template <uint8_t FetchedMode = 0>
int64_t StreamOutput(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t made = 0;
    const int64_t msg = MultiStream(src, nullptr, ni, nullptr, &made);
    if (msg != SS_SUCCESS) {
        *status = made;
        return msg;
    }
    if (FetchedMode) ni->OutImage.OutMode = FetchedMode;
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
    std::vector<uint8_t> pixels(size_t(PageRows(page)), 0);
    for (uint32_t y = 60; y + 60 < in.Line; ++y)
        for (uint32_t x = 0; x < in.Pixel; ++x)
            if ((x >= 60 && x < 260) || (x >= 400 && x < 600)) pixels[RegionOffsetOf(in) + y * StrideOf(in) + x] = 230;
    void* first = nullptr;
    int64_t left = 0;
    const int64_t msg = DeskewCrop(pixels.data(), &first, &page, nullptr, &left);
    if (msg != SS_SUCCESS) {
        *status = left;
        return msg;
    }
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

// The stream LayStream laid, decoded whole into *pDes.
int64_t DecodedStream(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return DecodeStream(src, des, ni, status, laidStreamBytes);
}

// The stream's first strip into a block of its own, the second into *pDes; then the
// reset call releases the page's job whatever the strips answered.
int64_t DecodedSecondStrip(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t reset = 0;
    const int64_t msg = DecodeSecondStrip(src, des, ni, status, laidStreamBytes, &reset);
    EXPECT_EQ(reset, SS_SUCCESS);
    EXPECT_EQ(ni->OutImage.InternalUse, 0);
    return msg;
}

int64_t EncodedJpeg(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return JpegEncoder(src, des, ni, &statedStreamBytes, status);
}

int64_t EncodedJpegWithExif(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    EXIFInfo exif{};
    std::memset(exif.Software, 's', sizeof exif.Software - 1);
    std::memset(exif.Artist, 'a', sizeof exif.Artist - 1);
    return JpegEncoderEXIF(src, des, ni, &exif, &statedStreamBytes, status);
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

// The sheet's record stating the merged image's size as an earlier merge of the same
// sheet wrote it back: the size a caller's block holds.
NIDATA MergeSidesAsMergedBefore()
{
    static const NIDATA merged = [] {
        NIDATA probe = MergeSides();
        const std::unique_ptr<GuardedBlock> page = Lay(probe.InImage);
        void* out = nullptr;
        int64_t status = 0;
        EXPECT_EQ(MergeWithItself(page->data(), &out, &probe, &status), SS_SUCCESS);
        FreeMemory(out);
        return probe;
    }();
    NIDATA ni = MergeSides();
    ni.OutImage.ImageWidth = merged.OutImage.ImageWidth;
    ni.OutImage.ImageHeight = merged.OutImage.ImageHeight;
    return ni;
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


const Row kRows[] = {
    {"lThresholdGroupFourTiff", Plain<lThreshold>, BlackAndWhite<1>, &contract::lThresholdGroupFour},
    {"lThresholdGroupFour", Plain<lThreshold>, BlackAndWhite<2>, &contract::lThresholdGroupFour},
    // Without the code the rows go into the caller's block.
    {"lThreshold", Plain<lThreshold>, BlackAndWhite<0>, &contract::lThreshold},
    {"DeskewCropFlatbed", Plain<DeskewCrop>, FlatbedCrop, &contract::DeskewCropFlatbed},
    {"DeskewCropFeeder", Plain<DeskewCrop>, FeederCrop, &contract::DeskewCropFeeder},
    {"DeskewCropFeederPlainEngine", Plain<DeskewCrop>, PlainFeederCrop, &contract::DeskewCropFeeder},
    {"DeskewCropFeederTurned", Plain<DeskewCrop>, TurnedSheet, &contract::DeskewCropFeeder, false, nullptr, false,
     LayTurned<4>},
    {"SwitchBackgroundFeeder", Plain<SwitchBackground>, FeederCrop, &contract::SwitchBackgroundFeeder},
    {"SwitchBackgroundFlatbed", Plain<SwitchBackground>, FlatbedCrop, &contract::SwitchBackgroundFlatbed},
    {"GetDeskewCropContImage", StripCrop, FeederCrop, &contract::GetDeskewCropContImage, false,
     ReportedStripCrop},
    {"EdgeCleanupEdgeClean", Plain<EdgeCleanup>, EdgeClean, &contract::EdgeCleanupNewImage},
    {"EdgeCleanupCutOut", Plain<EdgeCleanup>, CutOut, &contract::EdgeCleanupNewImage},
    {"EdgeCleanupMarginFill", Plain<EdgeCleanup>, MarginFill, &contract::EdgeCleanupMarginFill},
    {"Merge2Side", MergeWithItself, MergeSidesAsMergedBefore, &contract::Merge2Side},
    {"ContFormPaper", FinishedForm, FormStrip, &contract::ContFormPaper, false, TallestFormPage},
    {"BookScanCorrection", Plain<BookScanCorrection>, BookPage, &contract::BookScanCorrection},
    {"GetMultipleImageStream", StreamOutput, StreamPage, &contract::GetMultipleImageStream},
    // The enhanced gray of a colour page that asks for gray and 1-bit outputs.
    {"GetMultipleImageStreamPhotoGray", StreamOutput<kModeGray>, PhotoGrayStreamPage,
     &contract::GetMultipleImageStream},
    {"GetMultipleImageStore", StoredDocument, TwoDocuments, &contract::GetMultipleImageStore},
    {"DoDespeckle", Plain<DoDespeckle>, Dotted<kModeBW>, &contract::DoDespeckle},
    // 1-bit pages only: a gray page is refused before *pDes is looked at.
    {"DoDespeckleGray", Plain<DoDespeckle>, Dotted<kModeGray>, nullptr, true},
    {"AutoOrientation", Plain<AutoOrientation>, Upright<kModeGray>, &contract::AutoOrientation},
    {"AutoOrientationBW", Plain<AutoOrientation>, Upright<kModeBW>, &contract::AutoOrientation},
    {"AutoOrientationAskedBW", Plain<AutoOrientation>, UprightAskedBW, &contract::AutoOrientation},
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
    {"GrayQuality", Plain<GrayQuality>, PlainGray<kModeRGB>, &contract::GrayQuality},
    {"GrayQualityOfGray", Plain<GrayQuality>, PlainGray<kModeGray>, &contract::GrayQuality},
    // A page that is not colour goes out black and white.
    {"AutoColorDetection", Plain<AutoColorDetection>, BlackAndWhite<0>, &contract::AutoColorDetection},
    // A colour page goes out as it is, at the caller's stride.
    {"AutoColorDetectionColour", Plain<AutoColorDetection>, ColourFound, &contract::AutoColorDetection, false,
     nullptr, false, LayColour},
    {"AutoColorDetectionGroupFourTiff", Plain<AutoColorDetection>, BlackAndWhite<1>,
     &contract::AutoColorDetectionGroupFour},
    {"AutoColorDetectionGroupFour", Plain<AutoColorDetection>, BlackAndWhite<2>, &contract::AutoColorDetectionGroupFour},
    {"BackgroundProcess", Plain<BackgroundProcess>, BackgroundPage, &contract::BackgroundProcess},
    // Under an inch: the page copied as it is.
    {"BackgroundProcessUnderAnInch", Plain<BackgroundProcess>, BookPage, &contract::BackgroundProcess},
    {"FormLinesRemoval", Plain<FormLinesRemoval>, FormLines, &contract::FormLinesRemoval},
    {"DoFilterSharpen", Plain<DoFilter>, Filtered<2>, &contract::DoFilter},
    // No filter: the page copied.
    {"DoFilterNone", Plain<DoFilter>, Filtered<0>, &contract::DoFilter},
    {"DoFilterUnknown", Plain<DoFilter>, Filtered<4>, &contract::DoFilter},
    {"PunchHoleRemoval", Plain<PunchHoleRemoval>, BookPage, &contract::PunchHoleRemoval},
    {"PatchCodeCreated", CreatedPatchCode, BookPage, &contract::PatchCodeCreated},
    {"PatchCodeRead", ReadPatchCode, BookPage, &contract::PatchCodeRead},
    // The stream is the page.
    {"JpegDecoder", DecodedStream, GrayJpeg, &contract::JpegDecoder, false, nullptr, false, LayStream},
    {"JpegDecoderStrips", DecodedSecondStrip, InStrips<GrayJpeg>, &contract::JpegDecoder, false, nullptr, false,
     LayStream},
    {"JpegDecoderOddSize", DecodedStream, ColourJpegOddSize, &contract::JpegDecoder, false, nullptr, false,
     LayQuarteredStream},
    {"JpegDecoderStripsOddSize", DecodedSecondStrip, InStrips<ColourJpegOddSize>, &contract::JpegDecoder, false, nullptr,
     false, LayQuarteredStream},
    {"JpegEncoder", EncodedJpeg, GrayJpeg, &contract::JpegEncoder},
    {"JpegEncoderOddSize", EncodedJpeg, GrayJpegOddSize, &contract::JpegEncoder},
    {"JpegEncoderColourOddSize", EncodedJpeg, ColourJpegOddSize, &contract::JpegEncoder},
    {"JpegEncoderEXIFOddSize", EncodedJpegWithExif, ColourJpegOddSize, &contract::JpegEncoderEXIF},
    {"JpegEncoderColour", EncodedJpeg, ColourJpeg, &contract::JpegEncoder},
    // The longest Exif texts: the segment inserted in place behind the stream's head.
    {"JpegEncoderEXIF", EncodedJpegWithExif, ColourJpeg, &contract::JpegEncoderEXIF},
    // The grown list needs a recogniser: its unit tests install one.
    {"BarcodeDetection", DetectedBarcode, BookPage, &contract::BarcodeDetection, false, nullptr, true},
    {"JpegCrop", JpegCropRaw, FeederCrop, &contract::JpegCrop},
    {"JpegCropEx", JpegCropExRaw<false>, FeederCrop, &contract::JpegCrop},
    {"JpegCropCont", JpegCropContRaw, FeederCrop, &contract::JpegCrop},
    {"JpegCropContEx", JpegCropExRaw<true>, FeederCrop, &contract::JpegCrop},
    // The page's 24-bit rows cannot hold the 32-bit output: not taken in place.
    {"JpegCropWidened", JpegCropRaw, WidenedCrop, &contract::JpegCrop},
    {"JpegCropContExWidened", JpegCropExRaw<true>, WidenedCrop, &contract::JpegCrop},
    {"JpegCropJfif", JpegCropRaw, GrayJpeg, &contract::JpegCrop},
    {"JpegCropJfifOddSize", JpegCropRaw, ColourJpegOddSize, &contract::JpegCrop},
    // A turned sheet: a crop that skips a step for memory hands out other pixels.
    {"JpegCropTurned", JpegCropRaw, TurnedSheet, &contract::JpegCrop, false, nullptr, false, LayTurned<4>},
    {"JpegCropContExTurned", JpegCropExRaw<true>, TurnedSheet, &contract::JpegCrop, false, nullptr, false,
     LayTurned<4>},
    {"DeskewCropOnlyDetectAngle", DetectedAngles, FeederCrop, &contract::DeskewCropOnlyDetectAngle, false,
     AngleItems},
    {"DeskewCropOnlyDetectAngleFlatbed", DetectedAngles, TwoDocuments, &contract::DeskewCropOnlyDetectAngle, false,
     AngleItems},
    {"DeskewCropCont", StripCropAlone, FeederCrop, &contract::DeskewCropCont},
    {"MultiStream", StreamsMade, StreamPage, &contract::MultiStream},
};

}  // namespace

const std::vector<Row>& ExportRows()
{
    static const std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    return rows;
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

bool ReadsRaster(const Row& r) { return r.lay != LayStream && r.lay != LayQuarteredStream; }

bool CodeOutput(const Row& r, const NIDATA& ni)
{
    const NIOutImage& out = ni.OutImage;
    if ((out.OutMode & 0x7F) == kModeBW && GroupFourCompression(out)) return true;
    if (r.contract == &contract::JpegEncoder || r.contract == &contract::JpegEncoderEXIF) return true;
    const uint32_t bits = ni.InImage.BitsPerPixel;
    return r.contract == &contract::JpegCrop &&
           ((bits == 8 && out.Gray.Compression == 2) || (bits != 8 && out.Color.Compression == 2));
}

void SetBit(uint8_t* row, uint64_t at, bool on)
{
    const auto bit = uint8_t(0x80 >> at % 8);
    row[at / 8] = on ? uint8_t(row[at / 8] | bit) : uint8_t(row[at / 8] & ~bit);
}

void PlaceRow(const uint8_t* from, const NIInImage& in, uint64_t y, uint8_t* page)
{
    uint8_t* to = page + (uint64_t(in.y) + y) * StrideOf(in);
    if (in.BitsPerPixel != 1) {
        std::memcpy(to + MinBytesPerLine(in.x, in.BitsPerPixel), from, size_t(MinBytesPerLine(in.Pixel, in.BitsPerPixel)));
        return;
    }
    for (uint64_t p = 0; p < in.Pixel; ++p) SetBit(to, uint64_t(in.x) + p, Bit(from, p));
}

NIDATA TightCopyOf(NIDATA ni)
{
    NIInImage& in = ni.InImage;
    in.x = in.y = 0;
    in.BytesPerLine = uint32_t(MinBytesPerLine(in.Pixel, in.BitsPerPixel));
    return ni;
}

namespace {

// The exports that hand out a crop of the page, at the crop's output depth.
bool HandsOutACrop(const OutputContract* c)
{
    namespace k = contract;
    for (const OutputContract* crop : {&k::DeskewCropFeeder, &k::DeskewCropFlatbed, &k::GetDeskewCropContImage,
                                       &k::SwitchBackgroundFeeder, &k::SwitchBackgroundFlatbed,
                                       &k::EdgeCleanupNewImage, &k::Merge2Side, &k::GetMultipleImageStore,
                                       &k::JpegCrop})
        if (c == crop) return true;
    return false;
}

// 1-bit rows where OutMode asks them of an export that renders by OutMode: one that states
// a 1-bit row for the record, or MultiStream's outputs handed out.
bool OneBitByOutMode(const Row& r, const NIDATA& ni)
{
    const OutputContract* c = r.contract;
    if ((ni.OutImage.OutMode & 0x7F) != kModeBW || !c) return false;
    return c == &contract::GetMultipleImageStream || (c->statedBWRow && c->statedBWRow(ni, false) != 0);
}

}  // namespace

OutputRows NewBlockRows(const Row& r, const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    const NIOutImage& out = ni.OutImage;
    const bool bw = in.BitsPerPixel == 1 || OneBitByOutMode(r, ni);
    // MultiStream's gray output of a colour page.
    const bool streamGray = r.contract == &contract::GetMultipleImageStream && (out.OutMode & 0x7F) == kModeGray;
    OutputRows rows;
    rows.bits = uint64_t(out.ImageWidth) * (bw                           ? 1
                                            : streamGray                 ? 8
                                            : HandsOutACrop(r.contract) ? CropOutputBits(ni)
                                                                         : in.BitsPerPixel);
    rows.height = out.ImageHeight;
    rows.pitch = (rows.bits + 7) / 8;
    const bool sizedByStride = r.contract && r.contract->stated &&
                               r.contract->stated(ni) != r.contract->stated(TightCopyOf(ni));
    if (bw && out.BW.BytesPerLine) {
        rows.pitch = out.BW.BytesPerLine;
    } else if (sizedByStride) {
        rows.pitch = StrideOf(in);
    }
    return rows;
}

uint64_t NewBlockBytes(const Row& r, const NIDATA& ni)
{
    const NIBWOutput& bw = ni.OutImage.BW;
    if (!CodeOutput(r, ni)) {
        const OutputRows rows = NewBlockRows(r, ni);
        return rows.pitch * rows.height;
    }
    if (!GroupFourCompression(ni.OutImage)) return 0;
    return uint64_t(bw.G4SizeHighByte) << 16 | uint64_t(bw.G4SizeMedianByte) << 8 | bw.G4SizeLowByte;
}

uint64_t CodeBytes(const Row& r, const NIDATA& ni)
{
    return GroupFourCompression(ni.OutImage) && (ni.OutImage.OutMode & 0x7F) == kModeBW ? NewBlockBytes(r, ni)
                                                                                        : statedStreamBytes;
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


// A block of the library that holds any output of the row.
void* RoomyLibraryBlock(const Row& r, const NIDATA& ni)
{
    return LibraryBlock(std::max<uint64_t>(StatedSize(r, ni), 8 * PageRows(ni)));
}


NewBlockAnswer AnswerIntoANewBlock(const Row& r, NIDATA ni, const std::vector<uint8_t>& pageBefore)
{
    GuardedBlock page(pageBefore.size());
    std::memcpy(page.data(), pageBefore.data(), pageBefore.size());
    void* const given = LibraryBlock(std::max<uint64_t>(pageBefore.size(), StatedSize(r, ni)));
    std::memcpy(given, pageBefore.data(), pageBefore.size());
    void* out = given;
    NewBlockAnswer a;
    a.msg = r.call(page.data(), &out, &ni, &a.status);
    a.width = ni.OutImage.ImageWidth;
    a.height = ni.OutImage.ImageHeight;
    if (a.msg != SS_SUCCESS || out == given) {
        const auto* bytes = static_cast<const uint8_t*>(given);
        if (a.msg == SS_SUCCESS) a.buffer.assign(bytes, bytes + pageBefore.size());
        FreeMemory(given);
        return a;
    }
    // Grown or replaced: the given block is the library's again, the output a new one of
    // the bytes the export declares.
    const NIInImage& in = ni.InImage;
    a.buffer = pageBefore;
    const auto* rows = static_cast<const uint8_t*>(out);
    if (r.contract->intoRegion && !CodeOutput(r, ni)) {
        const uint64_t pitch = NewBlockRows(r, ni).pitch;
        for (uint32_t y = 0; y < a.height; ++y) PlaceRow(rows + y * pitch, in, y, a.buffer.data());
    } else {
        std::memcpy(a.buffer.data(), rows, size_t(std::min<uint64_t>(NewBlockBytes(r, ni), a.buffer.size())));
    }
    FreeMemory(out);
    return a;
}

}  // namespace hostile
