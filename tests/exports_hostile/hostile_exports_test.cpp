// Every page export of the built library, called as a hostile caller calls it. Each
// caller buffer ends right before an inaccessible page (GuardedBlock), so a read or a
// write past it faults at once. The families: a region inside the row with rows exactly
// as long as the region's end; depths and modes no engine knows; the same page with
// BytesPerLine 0, tight and padded; a caller's block in *pDes; pages of a few pixels.
// Where an export answers success, what it hands back must fit the sizes it wrote.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export_calls.h"
#include "guarded_block.h"
#include "imagelib/cleanup/barcode_param.h"
#include "imagelib/services/result_codes.h"
#include "veltro/cleanup_exports.h"
#include "veltro/code_exports.h"
#include "veltro/colour_exports.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/doc_info.h"
#include "veltro/exif_info.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/page_output_exports.h"
#include "veltro/threshold_exports.h"

namespace {

// What *pDes is to the export.
enum class Des {
    Unused,   // not read: left NULL
    Caller,   // the caller's buffer, as large as the output
    Library,  // NULL: the output is a block of the library (a caller's block is refused)
    Either,   // NULL (a block of the library) or the caller's buffer, as large as the output
    Grown,    // NULL or a block the library handed out earlier, grown to the output
    Stated,   // NULL, or a caller's block of a size the header states from the output
              // (output_block_table_test.cpp hands those in)
};

struct Subject {
    const char* name;
    Call call;
    uint8_t mode;  // the page's colour mode
    void (*setup)(NIDATA&);
    Des des;
    bool keepsStride = false;  // hands the page back at the caller's stride
    bool stream = false;       // the output is a coded stream, not a raster
};

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

uint8_t BitsOf(uint8_t mode)
{
    switch (mode & 0x7F) {
    case kModeBW: return 1;
    case kModeGray: return 8;
    case kModeRGB: return 24;
    default: return 32;
    }
}

// --- the exports, each called through one signature -------------------------------

int64_t StripCrop(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t lines = 0;
    const int64_t msg = DeskewCropCont(src, nullptr, ni, nullptr, status, &lines);
    if (msg != SS_SUCCESS) return msg;
    return GetDeskewCropContImage(src, des, ni, nullptr, status, lines);
}

int64_t DetectAngle(const void* src, void**, NIDATA* ni, int64_t* status)
{
    CropAngleItem items[4] = {};
    void* list = items;
    int64_t capacity = 4;
    return DeskewCropOnlyDetectAngle(src, &list, ni, &capacity, status);
}

int64_t MergeSameSides(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return Merge2Side(src, des, ni, src, status);
}

// The first output of the page; the others are fetched and released.
int64_t MultiStreamFirst(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    const int64_t msg = MultiStream(src, nullptr, ni, nullptr, status);
    if (msg != SS_SUCCESS) return msg;
    const int64_t first = GetMultipleImage(nullptr, des, ni, nullptr, status);
    NIDATA rest = *ni;
    rest.OutImage.OutMode = 0;
    int64_t waiting = 0;
    for (void* other = nullptr; GetMultipleImage(nullptr, &other, &rest, nullptr, &waiting) == SS_SUCCESS;) {
        FreeMemory(other);
        other = nullptr;
    }
    return first;
}

int64_t FinishedFormPage(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t getImage = 0;
    const int64_t msg = ContFormPaper(src, des, ni, &getImage, status, 1, 1.0f, 5, 0.0f, 0.0f);
    int64_t reset = 0;
    ContFormPaper(nullptr, nullptr, nullptr, &getImage, &reset, 0, 0.0f, 0, 0.0f, 0.0f);
    return msg;
}

int64_t ReadPatch(const void* src, void**, NIDATA* ni, int64_t* status)
{
    void* unused = nullptr;
    return PatchCode(src, &unused, ni, nullptr, status);
}

int64_t Barcode(const void* src, void**, NIDATA* ni, int64_t* status)
{
    BarcodeParam param{0, 0, -1, -1, 0, 0};
    void* list = nullptr;
    return BarcodeDetection(src, &list, ni, &param, status);
}

int64_t Encode(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    uint64_t size = 0;
    return JpegEncoder(src, des, ni, &size, status);
}

// The caller's DocInfo, ending at the guard: a call writes its fields and nothing behind.
template <int64_t (*F)(const void*, void**, NIDATA*, void*, int64_t*)>
int64_t WithDocInfo(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    GuardedBlock info{sizeof(DocInfo)};
    return F(src, des, ni, info.data(), status);
}

int64_t StripCropWithDocInfo(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    GuardedBlock info{sizeof(DocInfo)};
    int64_t lines = 0;
    const int64_t msg = DeskewCropCont(src, nullptr, ni, info.data(), status, &lines);
    if (msg != SS_SUCCESS) return msg;
    return GetDeskewCropContImage(src, des, ni, nullptr, status, lines);
}

// Exif texts that fill their fields with no zero after them, the record ending at the guard.
int64_t EncodeWithExif(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    GuardedBlock exif{sizeof(EXIFInfo), 'a'};
    uint64_t size = 0;
    return JpegEncoderEXIF(src, des, ni, reinterpret_cast<const EXIFInfo*>(exif.data()), &size, status);
}

// The raster page handed over as two strips, each in a buffer of exactly its own rows
// (the first with the region's y rows above it), then closed and the job released.
template <bool Cont>
int64_t JpegCropStrips(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    const NIInImage whole = ni->InImage;
    const uint64_t stride = StrideOf(whole);
    const uint32_t first = (whole.Line + 1) / 2;
    const auto* rows = static_cast<const uint8_t*>(src);
    GuardedBlock top{size_t(stride * (whole.y + first))}, rest{size_t(stride * (whole.Line - first))};
    std::memcpy(top.data(), rows, top.size());
    std::memcpy(rest.data(), rows + top.size(), rest.size());
    uint64_t size = 0;
    int64_t strip = 0, released = 0;
    const auto crop = [&](const void* s, void** d, int64_t* st) {
        return Cont ? JpegCropCont(s, d, ni, &size, st, 0, nullptr, 0, 0, &strip) : JpegCrop(s, d, ni, &size, st, 0, &strip);
    };
    ni->InImage.Line = first;
    int64_t msg = crop(top.data(), nullptr, status);
    if (msg == SS_SUCCESS && whole.Line > first) {
        ni->InImage.y = 0;
        ni->InImage.Line = whole.Line - first;
        msg = crop(rest.data(), des, status);
    }
    crop(nullptr, nullptr, &released);
    ni->InImage = whole;
    return msg;
}

// --- what each call asks for -------------------------------------------------------

void Nothing(NIDATA&) {}
void GrayOut(NIDATA& ni) { ni.OutImage.OutMode = kModeGray; }
void ColourOut(NIDATA& ni) { ni.OutImage.OutMode = kModeRGB; }
void BWOut(NIDATA& ni)
{
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.BytesPerLine = uint16_t((ni.InImage.Pixel + 7) / 8);
}
void Crop(NIDATA& ni)
{
    ni.OutImage.OutMode = ni.InImage.ScanMode;
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
}
void FlatbedCrop(NIDATA& ni)
{
    Crop(ni);
    ni.InImage.ScanType = 0;
    ni.InImage.BackgroundColor = 0;
}
void MergeCrop(NIDATA& ni)
{
    Crop(ni);
    ni.InImage.ScanType = 2;
    ni.OutImage.Merge2Side = 1;
}
void MarginFill(NIDATA& ni)
{
    ni.OutImage.OutMode = ni.InImage.ScanMode;
    ni.OutImage.EdgeCleanup = 1;
    ni.OutImage.Edge = {2, 1, 3, 1};
    ni.OutImage.Gray.BackgroundColor = ni.OutImage.BW.BackgroundColor = 255;
}
void EdgeClean(NIDATA& ni)
{
    MarginFill(ni);
    ni.OutImage.EdgeCleanup = 2;
}
void CutOut(NIDATA& ni)
{
    MarginFill(ni);
    ni.OutImage.EdgeCleanup = 4;
}
void ColourDrop(NIDATA& ni)
{
    GrayOut(ni);
    ni.OutImage.Gray.AdvDrop = 1;
    ni.OutImage.Gray.ColorFilter = 1;
}
void AutomaticDrop(NIDATA& ni)
{
    BWOut(ni);
    ni.OutImage.BW.AdvDrop = 0x41;
    ni.OutImage.BW.ColorFilter = 1;
}
void BWDrop(NIDATA& ni)
{
    BWOut(ni);
    ni.OutImage.BW.AdvDrop = 1;
    ni.OutImage.BW.ColorFilter = 1;
}
void PhotoGray(NIDATA& ni)
{
    GrayOut(ni);
    ni.OutImage.Gray.Mode = 1;
}
void PlainGray(NIDATA& ni)
{
    GrayOut(ni);
    ni.OutImage.Gray.Mode = 2;
}
void BackgroundSmooth(NIDATA& ni) { ni.OutImage.BackgroundSmooth = 1; }
void ColourPhotoBackground(NIDATA& ni)
{
    ColourOut(ni);
    ni.OutImage.BackgroundSmooth = 0x20;
    ni.OutImage.Mask.BackgroundSensitivity = 3;
}
void Threshold(NIDATA& ni)
{
    BWOut(ni);
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 5;
}
void RemoveDots(NIDATA& ni)
{
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.Noise.ratio = 50;
    ni.OutImage.Noise.dotsNumber = 3;
}
void FormLines(NIDATA& ni)
{
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
    ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = 20;
}
void Sharpen(NIDATA& ni)
{
    ni.OutImage.Filter = 2;
    ni.OutImage.Mask.FilterMaskSize = 3;
}
void AnyColour(NIDATA& ni)
{
    GrayOut(ni);
    ni.OutImage.ACThreshold = 99;
}
void Colourful(NIDATA& ni)
{
    ColourOut(ni);
    ni.OutImage.ACThreshold = 1;
}
// A strip of continuous form paper at the least resolution the cutter takes.
void FormStrip(NIDATA& ni) { ni.InImage.XRes = ni.InImage.YRes = 50; }
void AnyColourBW(NIDATA& ni)
{
    BWOut(ni);
    ni.OutImage.ACThreshold = 99;
}
void Blank(NIDATA& ni) { ni.OutImage.BlankThreshold = 5; }
void JpegOut(NIDATA& ni)
{
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = 3;
}

const Subject kSubjects[] = {
    {"DeskewCropFeeder", Plain<DeskewCrop>, kModeGray, Crop, Des::Stated},
    {"DeskewCropFeederPadded", Plain<DeskewCrop>, kModePadRGB, Crop, Des::Stated},
    {"DeskewCropFlatbed", Plain<DeskewCrop>, kModeGray, FlatbedCrop, Des::Library},
    {"DeskewCropCont", StripCrop, kModeRGB, Crop, Des::Stated},
    {"DeskewCropDocInfo", WithDocInfo<DeskewCrop>, kModeGray, Crop, Des::Stated},
    {"DeskewCropContDocInfo", StripCropWithDocInfo, kModeGray, Crop, Des::Stated},
    {"DeskewCropOnlyDetectAngle", DetectAngle, kModeGray, Crop, Des::Unused},
    {"SwitchBackground", Plain<SwitchBackground>, kModeGray, Crop, Des::Stated},
    {"EdgeCleanupGray", Plain<EdgeCleanup>, kModeGray, MarginFill, Des::Caller, true},
    {"EdgeCleanupColour", Plain<EdgeCleanup>, kModeRGB, MarginFill, Des::Caller, true},
    {"EdgeCleanupBW", Plain<EdgeCleanup>, kModeBW, MarginFill, Des::Caller, true},
    {"EdgeCleanupEdgeClean", Plain<EdgeCleanup>, kModeRGB, EdgeClean, Des::Library},
    {"EdgeCleanupCutOut", Plain<EdgeCleanup>, kModeGray, CutOut, Des::Library},
    {"Merge2Side", MergeSameSides, kModeGray, MergeCrop, Des::Stated},
    {"MultiStream", MultiStreamFirst, kModeRGB, GrayOut, Des::Grown},
    {"MultiStreamGray", MultiStreamFirst, kModeGray, GrayOut, Des::Grown},
    {"ContFormPaper", FinishedFormPage, kModeGray, FormStrip, Des::Stated},
    {"BookScanCorrection", Plain<BookScanCorrection>, kModeGray, GrayOut, Des::Caller},
    {"BlankPageDetection", Plain<BlankPageDetection>, kModeGray, Blank, Des::Unused},
    {"AutoColorDetectionGray", Plain<AutoColorDetection>, kModeRGB, AnyColour, Des::Caller},
    {"AutoColorDetectionColour", Plain<AutoColorDetection>, kModeRGB, Colourful, Des::Caller, true},
    {"AutoColorDetectionBW", Plain<AutoColorDetection>, kModeRGB, AnyColourBW, Des::Caller},
    {"AutoOrientation", Plain<AutoOrientation>, kModeGray, Nothing, Des::Library},
    {"AutoOrientationColour", Plain<AutoOrientation>, kModeRGB, Nothing, Des::Library},
    {"AutoOrientationBW", Plain<AutoOrientation>, kModeBW, Nothing, Des::Library},
    {"AutoResolution", Plain<AutoResolution>, kModeGray, GrayOut, Des::Either},
    {"AdvColorDrop", Plain<AdvColorDrop>, kModeRGB, ColourDrop, Des::Caller},
    {"AdvColorDropBW", Plain<AdvColorDrop>, kModeRGB, BWDrop, Des::Caller},
    {"AdvColorDrop2", Plain<AdvColorDrop2>, kModeRGB, AutomaticDrop, Des::Caller},
    {"AdvColorDrop2Padded", Plain<AdvColorDrop2>, kModeRGBPad, AutomaticDrop, Des::Caller},
    {"AdvColorKeep", Plain<AdvColorKeep>, kModeRGB, ColourDrop, Des::Caller},
    {"GrayQualityPhoto", Plain<GrayQuality>, kModeRGB, PhotoGray, Des::Caller},
    {"GrayQualityPlain", Plain<GrayQuality>, kModeRGB, PlainGray, Des::Caller},
    {"GrayQualityDocument", Plain<GrayQuality>, kModeGray, GrayOut, Des::Caller},
    {"BackgroundProcess", Plain<BackgroundProcess>, kModeGray, BackgroundSmooth, Des::Caller, true},
    {"BackgroundProcessColourPhoto", Plain<BackgroundProcess>, kModeRGB, ColourPhotoBackground, Des::Caller, true},
    {"lThreshold", Plain<lThreshold>, kModeGray, Threshold, Des::Caller},
    {"lThresholdColour", Plain<lThreshold>, kModeRGB, Threshold, Des::Caller},
    {"DoDespeckle", Plain<DoDespeckle>, kModeBW, RemoveDots, Des::Library},
    {"PunchHoleRemoval", Plain<PunchHoleRemoval>, kModeGray, Nothing, Des::Either},
    {"PunchHoleRemovalColour", Plain<PunchHoleRemoval>, kModeRGB, Nothing, Des::Either},
    {"FormLinesRemoval", Plain<FormLinesRemoval>, kModeBW, FormLines, Des::Either, true},
    {"DoFilter", Plain<DoFilter>, kModeGray, Sharpen, Des::Caller, true},
    {"DoFilterColour", Plain<DoFilter>, kModeRGB, Sharpen, Des::Caller, true},
    {"PatchCode", ReadPatch, kModeBW, Nothing, Des::Unused},
    {"BarcodeDetection", Barcode, kModeGray, Nothing, Des::Unused},
    {"JpegEncoder", Encode, kModeRGB, JpegOut, Des::Either, false, true},
    {"JpegEncoderEXIF", EncodeWithExif, kModeRGB, JpegOut, Des::Either, false, true},
    {"JpegEncoderGray", Encode, kModeGray, JpegOut, Des::Either, false, true},
    {"JpegEncoderPadded", Encode, kModeRGBPad, JpegOut, Des::Either, false, true},
    {"JpegCropRaw", JpegCropRaw, kModeGray, Crop, Des::Stated},
    {"JpegCropContRaw", JpegCropContRaw, kModeGray, Crop, Des::Stated},
    {"JpegCropStrips", JpegCropStrips<false>, kModeRGB, Crop, Des::Stated},
    {"JpegCropEx", JpegCropExRaw<false>, kModeGray, Crop, Des::Stated},
    {"JpegCropContEx", JpegCropExRaw<true>, kModeRGB, Crop, Des::Stated},
    {"JpegCropContStrips", JpegCropStrips<true>, kModeGray, Crop, Des::Stated},
};

// --- pages --------------------------------------------------------------------------

// Where the page sits: Pixel x Line from (x, y); BytesPerLine as the record gives it
// (0 for tight rows); the buffer is exactly y + Line rows of the stride.
struct Placement {
    uint32_t width, lines;
    uint16_t x = 0, y = 0;
    int64_t padding = 0;  // bytes past the region's end; -1: BytesPerLine 0
};

NIDATA Record(const Subject& s, const Placement& at)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = s.mode;
    in.BitsPerPixel = BitsOf(s.mode);
    in.SamplePerPixel = uint8_t(in.BitsPerPixel <= 8 ? 1 : 3);
    in.Pixel = at.width;
    in.Line = at.lines;
    in.x = at.x;
    in.y = at.y;
    in.XRes = in.YRes = 300;
    in.BackgroundColor = 255;
    in.CurPages = 1;
    in.BytesPerLine =
        at.padding < 0 ? 0 : uint32_t(MinBytesPerLine(uint64_t(at.x) + at.width, in.BitsPerPixel) + at.padding);
    s.setup(ni);
    return ni;
}

// The picture: marks on a light page, the same wherever the region sits.
uint8_t Sample(uint32_t px, uint32_t py, uint32_t channel)
{
    const bool dark = (px / 4 + py / 3) % 5 == 0 || (px * 7 + py * 13) % 23 == 0;
    return dark ? uint8_t(30 + channel * 20) : uint8_t(215 + channel * 12);
}

// The record's buffer, exactly y + Line rows, holding the picture in the region and
// 0x77 around it.
std::unique_ptr<GuardedBlock> Lay(const NIInImage& in)
{
    const uint64_t stride = StrideOf(in);
    auto block = std::make_unique<GuardedBlock>(size_t(stride * (uint64_t(in.y) + in.Line)));
    uint8_t* rows = block->data();
    const uint32_t bits = in.BitsPerPixel;
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return block;
    for (uint32_t r = 0; r < in.Line; ++r) {
        uint8_t* row = rows + (uint64_t(in.y) + r) * stride;
        for (uint32_t p = 0; p < in.Pixel; ++p) {
            const uint64_t at = uint64_t(in.x) + p;
            if (bits == 1) {
                const uint8_t bit = uint8_t(0x80 >> (at % 8));
                row[at / 8] = Sample(p, r, 0) < 128 ? uint8_t(row[at / 8] | bit) : uint8_t(row[at / 8] & ~bit);
                continue;
            }
            for (uint32_t c = 0; c < bits / 8; ++c) row[at * (bits / 8) + c] = Sample(p, r, c);
        }
    }
    return block;
}

// --- one call -----------------------------------------------------------------------

struct Answer {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rows;  // the output's rows, tight
};

uint32_t OutBits(const NIDATA& ni)
{
    const uint8_t mode = uint8_t(ni.OutImage.OutMode & 0x7F);
    return mode == kModeBW || mode == kModeGray || mode == kModeRGB || mode == kModeRGBPad || mode == kModePadRGB
               ? BitsOf(mode)
               : ni.InImage.BitsPerPixel;
}

// The bytes a caller gives an export that writes into its buffer: Line rows of the
// output, at the caller's stride where the export keeps it (the size each header states).
size_t CallerOutputSize(const Subject& s, const NIDATA& ni)
{
    // A coded stream: the raster's bytes (3 a colour pixel) and the spare behind a stream.
    if (s.stream)
        return size_t(uint64_t(ni.InImage.Pixel) * ni.InImage.Line * (ni.InImage.BitsPerPixel == 8 ? 1 : 3) + 4000000);
    uint64_t row = MinBytesPerLine(ni.InImage.Pixel, OutBits(ni));
    if (OutBits(ni) == 1) row = std::max<uint64_t>(row, ni.OutImage.BW.BytesPerLine);
    if (s.keepsStride) row = std::max(row, StrideOf(ni.InImage));
    return size_t(row * ni.InImage.Line);
}

// Calls the export on the record's page. `given` is the caller's block for *pDes when
// the export takes one. A block the library hands out must hold the rows of the sizes
// written; it is read whole and released.
Answer CallOn(const Subject& s, NIDATA ni, GuardedBlock* given = nullptr)
{
    const std::unique_ptr<GuardedBlock> page = Lay(ni.InImage);
    std::unique_ptr<GuardedBlock> own;
    if (!given && s.des == Des::Caller) {
        own = std::make_unique<GuardedBlock>(CallerOutputSize(s, ni), 0);
        given = own.get();
    }
    void* out = given ? given->data() : nullptr;
    Answer a;
    a.msg = s.call(page->data(), &out, &ni, &a.status);
    a.width = ni.OutImage.ImageWidth;
    a.height = ni.OutImage.ImageHeight;
    const uint64_t row = MinBytesPerLine(a.width, OutBits(ni));
    const bool library = out && (!given || out != given->data()) && out != page->data();
    // A block of the library keeps the caller's stride only for a region that starts a row,
    // unless the record names its 1-bit rows' length.
    const bool callersStride = s.keepsStride && (!library || ni.InImage.x == 0);
    uint64_t stride = callersStride ? std::max(row, StrideOf(ni.InImage)) : row;
    if (library && OutBits(ni) == 1 && ni.OutImage.BW.BytesPerLine)
        stride = std::max<uint64_t>(row, ni.OutImage.BW.BytesPerLine);
    if (a.msg == SS_SUCCESS && out && !s.stream && a.height) {
        const uint64_t need = stride * (a.height - 1) + row;
        if (library) {
            EXPECT_GE(malloc_usable_size(out), need) << s.name << ": the block is smaller than its sizes";
        }
        if (library || need <= (given ? given->size() : 0))
            for (uint32_t y = 0; y < a.height; ++y) {
                const auto* from = static_cast<const uint8_t*>(out) + y * stride;
                a.rows.insert(a.rows.end(), from, from + row);
                // The bits past a 1-bit row's last pixel are no part of the picture.
                if (OutBits(ni) == 1 && a.width % 8) a.rows.back() &= uint8_t(0xFF00 >> (a.width % 8));
            }
    }
    if (library) FreeMemory(out);
    return a;
}

class Hostile : public ::testing::TestWithParam<Subject> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

// --- the families -------------------------------------------------------------------

// A region that starts inside the row, in rows that end where the region ends, far into
// the row or far down the buffer: the export refuses it or answers as for the same
// picture alone on a page of tight rows.
TEST_P(Hostile, RegionInsideTheRowIsReadNoFurtherThanItsEnd)
{
    const Subject& s = GetParam();
    const Placement regions[] = {{37, 29, 3, 0}, {37, 29, 8, 0}, {37, 29, 5, 4}, {37, 29, 1, 7, 2},
                                 {6, 4, 1000, 3}, {2, 3, 7, 500, 1}};
    for (const Placement& at : regions) {
        const Answer alone = CallOn(s, Record(s, {at.width, at.lines}));
        const Answer a = CallOn(s, Record(s, at));
        if (a.msg < 0) continue;
        const std::string where = "x " + std::to_string(at.x) + ", y " + std::to_string(at.y);
        EXPECT_EQ(a.msg, alone.msg) << where;
        EXPECT_EQ(a.status, alone.status) << where;
        EXPECT_EQ(a.width, alone.width) << where;
        EXPECT_EQ(a.height, alone.height) << where;
        EXPECT_TRUE(a.rows == alone.rows) << where << ": other output rows";
    }
}

// Depths and modes that name no pixel size the engines know are refused, with rows long
// enough for anything an engine might read, and the caller's block is left as it was.
TEST_P(Hostile, UnknownDepthsAndModesAreRefused)
{
    const Subject& s = GetParam();
    struct Fault {
        const char* name;
        void (*apply)(NIInImage&);
    };
    const Fault faults[] = {
        {"depth 0", [](NIInImage& in) { in.BitsPerPixel = 0; }},
        {"depth 2", [](NIInImage& in) { in.BitsPerPixel = 2; }},
        {"depth 25", [](NIInImage& in) { in.BitsPerPixel = 25; }},
        {"depth 31", [](NIInImage& in) { in.BitsPerPixel = 31; }},
        {"depth 0, tight rows", [](NIInImage& in) { in.BitsPerPixel = 0, in.BytesPerLine = 0; }},
        {"no mode", [](NIInImage& in) { in.ScanMode = 0; }},
        {"two modes", [](NIInImage& in) { in.ScanMode = uint8_t(in.ScanMode | (in.ScanMode == kModeBW ? 2 : 1)); }},
        {"every mode bit", [](NIInImage& in) { in.ScanMode = 0x1F; }},
    };
    for (const Fault& f : faults) {
        NIDATA ni = Record(s, {24, 16});
        ni.InImage.BytesPerLine = 24 * 4;
        f.apply(ni.InImage);
        // Rows as long as 4 bytes a pixel; 0 makes them tight at the record's depth.
        const uint64_t stride = ni.InImage.BytesPerLine ? ni.InImage.BytesPerLine : 24 * 4;
        GuardedBlock page(size_t(stride * 16), 200);
        GuardedBlock given(24 * 16 * 4, 0x77);
        void* out = s.des == Des::Caller ? given.data() : nullptr;
        int64_t status = 0;
        const int64_t msg = s.call(page.data(), &out, &ni, &status);
        EXPECT_LT(msg, 0) << f.name;
        EXPECT_LT(status, 0) << f.name;
        EXPECT_EQ(out, s.des == Des::Caller ? given.data() : nullptr) << f.name;
        if (out != given.data()) FreeMemory(out);
        EXPECT_TRUE(given.AllBytesAre(0x77)) << f.name << ": the caller's block was written";
    }
}

// BytesPerLine 0, the tight stride and a padded one describe the same page: the same
// codes, sizes and output rows.
TEST_P(Hostile, TightZeroAndPaddedStridesGiveOneAnswer)
{
    const Subject& s = GetParam();
    const Answer tight = CallOn(s, Record(s, {37, 29}));
    for (int64_t padding : {int64_t(-1), int64_t(5)}) {
        const Answer a = CallOn(s, Record(s, {37, 29, 0, 0, padding}));
        EXPECT_EQ(a.msg, tight.msg) << "padding " << padding;
        EXPECT_EQ(a.status, tight.status) << "padding " << padding;
        EXPECT_EQ(a.width, tight.width) << "padding " << padding;
        EXPECT_EQ(a.height, tight.height) << "padding " << padding;
        EXPECT_TRUE(a.rows == tight.rows) << "padding " << padding << ": other output rows";
    }
}

// A block of the caller's in *pDes: an export that takes none refuses it and leaves it
// alone; one that takes the caller's buffer writes no further than the output's size.
TEST_P(Hostile, CallersBlockIsRefusedOrUsedWithinItsSize)
{
    const Subject& s = GetParam();
    // Only the library's own blocks can be grown; a caller's cannot be told from them.
    if (s.des == Des::Grown) GTEST_SKIP() << "takes only blocks of the library";
    if (s.des == Des::Stated) GTEST_SKIP() << "a caller's block of the stated size: the output block table";
    const NIDATA ni = Record(s, {37, 29, 0, 0, 3});
    GuardedBlock given(s.des == Des::Caller || s.des == Des::Either ? CallerOutputSize(s, ni) : 64, 0x77);
    const Answer a = CallOn(s, ni, &given);
    if (s.des == Des::Library) {
        EXPECT_LT(a.msg, 0) << "a caller's block taken for a library block";
        EXPECT_TRUE(given.AllBytesAre(0x77)) << "the refused block was written";
    }
    if (s.des == Des::Unused) {
        EXPECT_TRUE(given.AllBytesAre(0x77)) << "a block the export does not use was written";
    }
}

// Pages of a few pixels: refused, or answered with sizes no larger than the page can
// give (two sides at most, turned; a 1-bit output counts whole bytes).
TEST_P(Hostile, TinyPagesGiveSizesOfThePage)
{
    const Subject& s = GetParam();
    const Placement tiny[] = {{1, 1}, {2, 3}, {7, 1}, {1, 9}, {2, 3, 1, 1}};
    for (const Placement& at : tiny) {
        const Answer a = CallOn(s, Record(s, at));
        if (a.msg != SS_SUCCESS) continue;
        const uint32_t side = std::max(2 * std::max(at.width, at.lines), 8u);
        EXPECT_LE(a.width, side) << at.width << " x " << at.lines;
        EXPECT_LE(a.height, side) << at.width << " x " << at.lines;
    }
}

// Resolutions no engine has a rule for, and a zero: refused or handled, with work and
// memory bounded by the page.
TEST_P(Hostile, ResolutionsWithoutARuleStayWithinThePage)
{
    const Subject& s = GetParam();
    const uint16_t resolutions[][2] = {{0, 0}, {1, 1}, {2, 300}, {9600, 9600}, {300, 65535}};
    for (const auto& res : resolutions) {
        NIDATA ni = Record(s, {37, 29});
        ni.InImage.XRes = res[0];
        ni.InImage.YRes = res[1];
        const Answer a = CallOn(s, ni);
        if (a.msg != SS_SUCCESS) continue;
        EXPECT_LE(uint64_t(a.width) * a.height, uint64_t(4) * 37 * 29) << res[0] << " x " << res[1] << " dpi";
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, Hostile, ::testing::ValuesIn(kSubjects),
                         [](const ::testing::TestParamInfo<Subject>& info) { return std::string(info.param.name); });

const Subject& SubjectNamed(const char* name)
{
    return *std::find_if(std::begin(kSubjects), std::end(kSubjects),
                         [name](const Subject& s) { return std::strcmp(s.name, name) == 0; });
}

// The region's rows of a page, tight (a 1-bit region shifted to start a byte).
std::vector<uint8_t> RegionRows(const uint8_t* page, const NIInImage& in)
{
    const uint64_t stride = StrideOf(in), row = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
    std::vector<uint8_t> rows(row * in.Line, 0);
    for (uint32_t r = 0; r < in.Line; ++r) {
        const uint8_t* from = page + (uint64_t(in.y) + r) * stride;
        uint8_t* to = rows.data() + r * row;
        if (in.BitsPerPixel != 1) {
            std::memcpy(to, from + MinBytesPerLine(in.x, in.BitsPerPixel), row);
            continue;
        }
        for (uint32_t p = 0; p < in.Pixel; ++p) {
            const uint32_t at = in.x + p;
            if (from[at / 8] & (0x80 >> (at % 8))) to[p / 8] = uint8_t(to[p / 8] | (0x80 >> (p % 8)));
        }
    }
    return rows;
}

// *pDes = pSrc: the page in its own rows gives the codes and sizes of a new block, and
// the dot removal leaves its result in the region's own rows, wherever they sit.
void ExpectInPlaceAnswer(const char* name, const Placement& at)
{
    const Subject& s = SubjectNamed(name);
    const Answer fresh = CallOn(s, Record(s, at));
    NIDATA ni = Record(s, at);
    const std::unique_ptr<GuardedBlock> page = Lay(ni.InImage);
    void* out = page->data();
    int64_t status = 0;
    const int64_t msg = s.call(page->data(), &out, &ni, &status);
    const std::string where = std::string(name) + " at " + std::to_string(at.x) + ", " + std::to_string(at.y);
    EXPECT_EQ(out, page->data()) << where;
    EXPECT_EQ(msg, fresh.msg) << where;
    EXPECT_EQ(status, fresh.status) << where;
    EXPECT_EQ(+ni.OutImage.ImageWidth, fresh.width) << where;
    EXPECT_EQ(+ni.OutImage.ImageHeight, fresh.height) << where;
    if (s.call == Plain<DoDespeckle> && msg == SS_SUCCESS) {
        EXPECT_TRUE(RegionRows(page->data(), ni.InImage) == fresh.rows) << where << ": not in the region's rows";
    }
}

const Placement kPaddedPage{37, 29, 0, 0, 3};
const Placement kInPlaceRegions[] = {{37, 29, 0, 2}, {37, 29, 3, 0}, {37, 29, 8, 1, 2}};

TEST(HostileInPlace, GivesTheAnswerOfANewBlock)
{
    InitializeLib(nullptr);
    for (const char* name : {"DoDespeckle", "AutoOrientation", "AutoOrientationBW", "lThreshold", "EdgeCleanupGray",
                             "JpegCropRaw"})
        ExpectInPlaceAnswer(name, kPaddedPage);
    for (const char* name : {"lThreshold", "EdgeCleanupGray", "JpegCropRaw"})
        for (const Placement& at : kInPlaceRegions) ExpectInPlaceAnswer(name, at);
    TerminateLib();
}

// In place with tight rows or a region away from the buffer's start: the caller's page is
// never grown as a block of the library, and the dot removal's result lands in the
// region's own rows.
TEST(HostileInPlace, RegionsAndTightRowsOfTheDotRemovalAndTheTurn)
{
    InitializeLib(nullptr);
    for (const char* name : {"DoDespeckle", "AutoOrientation", "AutoOrientationBW"})
        for (const Placement& at : kInPlaceRegions) ExpectInPlaceAnswer(name, at);
    TerminateLib();
}

// The version text goes into a buffer of exactly the size given, the zero included.
TEST(HostileVersion, FillsNoMoreThanTheBuffer)
{
    for (int32_t size = 1; size <= 64; ++size) {
        GuardedBlock buffer{size_t(size)};
        const int32_t written = GetVeltroVersion(size, reinterpret_cast<char*>(buffer.data()));
        EXPECT_LE(written, size);
        if (written > 0) {
            EXPECT_EQ(buffer.data()[written - 1], 0) << size;
        }
    }
}

// The decoder reads a stream in a buffer of exactly its length, whole or cut short.
TEST(HostileDecoder, ReadsNoFurtherThanTheStream)
{
    InitializeLib(nullptr);
    for (uint8_t mode : {kModeGray, kModeRGB}) {
        for (const Placement& at : {Placement{1, 1}, Placement{7, 1}, Placement{1, 9}, Placement{37, 29}}) {
            const Subject encoder{"JpegEncoder", Encode, mode, JpegOut, Des::Library, false, true};
            NIDATA ni = Record(encoder, at);
            const std::unique_ptr<GuardedBlock> page = Lay(ni.InImage);
            void* stream = nullptr;
            uint64_t size = 0;
            int64_t status = 0;
            ASSERT_EQ(JpegEncoder(page->data(), &stream, &ni, &size, &status), SS_SUCCESS);
            for (uint64_t kept : {size, size / 2, uint64_t(20)}) {
                GuardedBlock copy{size_t(kept)};
                std::memcpy(copy.data(), stream, size_t(kept));
                NIDATA dni{};
                dni.InImage.ScanMode = uint8_t(mode | kModeJpegFlag);
                void* decoded = nullptr;
                uint64_t streamSize = kept;
                const int64_t msg = JpegDecoder(copy.data(), &decoded, &dni, &streamSize, &status);
                if (kept == size) {
                    EXPECT_EQ(msg, SS_SUCCESS) << at.width << " x " << at.lines;
                    EXPECT_EQ(dni.InImage.Pixel, at.width);
                    EXPECT_EQ(dni.InImage.Line, at.lines);
                }
                if (msg == SS_SUCCESS && decoded) {
                    EXPECT_GE(malloc_usable_size(decoded),
                              MinBytesPerLine(dni.InImage.Pixel, dni.InImage.BitsPerPixel) * dni.InImage.Line);
                }
                FreeMemory(decoded);
                JpegDecoder(nullptr, nullptr, &dni, nullptr, &status);
            }
            FreeMemory(stream);
        }
    }
    TerminateLib();
}

}  // namespace
