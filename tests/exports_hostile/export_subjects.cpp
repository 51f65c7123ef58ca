/*
 * Builds the calls, records and input pages with which the library's exports are driven through
 * one signature of source, output pointer, record and status. A table row names a wrapper that
 * fills in an export's extra arguments, a scan mode, and a setup that writes the call's options
 * into the record. Record lays down the page fields first and the setup last, and Lay then makes a
 * raster that matches the record's region. The decoder rows read a JPEG stream instead, which
 * LayStreamOf gets by encoding the row's own raster once. That stream's length travels to the
 * decoding wrappers through a file-wide variable, so LayStreamOf has to run for a row just before
 * its call.
 */
#include "export_subjects.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagelib/cleanup/barcode_param.h"
#include "imagelib/services/output_contracts.h"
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

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

// The top bit of the mode is masked off before the switch, so a mode with that bit set gets the
// depth of its low seven bits. Whatever is not BW, Gray or RGB counts as 32 bits, with no error
// for an unknown mode.
uint8_t BitsOf(uint8_t mode)
{
    switch (mode & 0x7F) {
    case kModeBW: return 1;
    case kModeGray: return 8;
    case kModeRGB: return 24;
    default: return 32;
    }
}

// The one signature has no place for the stream's length, so it is dropped here; StreamOf calls
// JpegEncoder directly because it needs that length.
int64_t Encode(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    uint64_t size = 0;
    return JpegEncoder(src, des, ni, &size, status);
}

// Gray and Color get the same settings, so one setup serves rows of either mode.
void JpegOut(NIDATA& ni)
{
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = 3;
}

namespace {

// --- the exports, each called through one signature -------------------------------

int64_t StripCrop(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t lines = 0;
    // The page goes in with no output pointer, and the line count this call reports is what the
    // fetch below needs. When it fails, its message and status go back as they are and des is not
    // passed on.
    const int64_t msg = DeskewCropCont(src, nullptr, ni, nullptr, status, &lines);
    if (msg != SS_SUCCESS) return msg;
    return GetDeskewCropContImage(src, des, ni, nullptr, status, lines);
}

// The result goes into four items on this function's stack, with the capacity passed by pointer;
// des is left alone and the angles are dropped on return.
int64_t DetectAngle(const void* src, void**, NIDATA* ni, int64_t* status)
{
    CropAngleItem items[4] = {};
    void* list = items;
    int64_t capacity = 4;
    return DeskewCropOnlyDetectAngle(src, &list, ni, &capacity, status);
}

// The one raster stands for both sides, so a row needs only a single page laid for it.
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
    // The remaining outputs are fetched with a copy of the record, so that what those calls write
    // does not replace the fields describing the first output in *ni.
    NIDATA rest = *ni;
    rest.OutImage.OutMode = 0;
    // A status of its own keeps the draining calls, the last of which fails by design of the loop,
    // from overwriting the status of the first fetch.
    int64_t waiting = 0;
    // Runs until a fetch does not succeed, even if the first fetch failed, so that no output is
    // left over for the next row. The pointer is set back to null after each release, so every
    // fetch starts without a block.
    for (void* other = nullptr; GetMultipleImage(nullptr, &other, &rest, nullptr, &waiting) == SS_SUCCESS;) {
        FreeMemory(other);
        other = nullptr;
    }
    return first;
}

// The second call has no page, output or record and runs whether or not the first succeeded. Its
// message is ignored and its status goes into a local, so the caller sees the outcome of the page
// itself.
int64_t FinishedFormPage(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t getImage = 0;
    const int64_t msg = ContFormPaper(src, des, ni, &getImage, status, 1, 1.0f, 5, 0.0f, 0.0f);
    int64_t reset = 0;
    ContFormPaper(nullptr, nullptr, nullptr, &getImage, &reset, 0, 0.0f, 0, 0.0f, 0.0f);
    return msg;
}

// PatchCode gets a type pointer and the caller's des here, whereas ReadPatch passes a null type
// and an output pointer of its own. That argument is what separates the two rows of the same
// export.
int64_t CreatePatch(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t type = ERR_PATCHCODE_FIRST;
    return PatchCode(src, des, ni, &type, status);
}

// The caller's des is not forwarded; a local null pointer takes its place, so the row's output
// pointer stays as it was given.
int64_t ReadPatch(const void* src, void**, NIDATA* ni, int64_t* status)
{
    void* unused = nullptr;
    return PatchCode(src, &unused, ni, nullptr, status);
}

// The list goes to a local pointer and is not looked at, so only the message and status reach the
// caller.
int64_t Barcode(const void* src, void**, NIDATA* ni, int64_t* status)
{
    BarcodeParam param{0, 0, -1, -1, 0, 0};
    void* list = nullptr;
    return BarcodeDetection(src, &list, ni, &param, status);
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
    // The block is handed to the first call only, but it lives until the function returns and so
    // is still there while the image is fetched.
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
    // The record is changed for each strip below, so its input half is kept here, both to compute
    // the strips from and to put back at the end.
    const NIInImage whole = ni->InImage;
    const uint64_t stride = StrideOf(whole);
    // Rounds up, so the first strip takes the odd row: 7 lines split into 4 and 3. A page of one
    // line goes entirely into the first strip and leaves no second one.
    const uint32_t first = (whole.Line + 1) / 2;
    const auto* rows = static_cast<const uint8_t*>(src);
    // Together the two buffers hold exactly the raster's stride times y + Line bytes. With a
    // stride of 100, y = 2 and 7 lines, the first has 600 bytes and the second 300, copied from
    // offset 600.
    GuardedBlock top{size_t(stride * (whole.y + first))}, rest{size_t(stride * (whole.Line - first))};
    std::memcpy(top.data(), rows, top.size());
    std::memcpy(rest.data(), rows + top.size(), rest.size());
    uint64_t size = 0;
    int64_t strip = 0, released = 0;
    // Both strips and the closing call share size and strip, since these carry the job's state
    // from one call to the next; only the source, the output and the status differ.
    const auto crop = [&](const void* s, void** d, int64_t* st) {
        return Cont ? JpegCropCont(s, d, ni, &size, st, 0, nullptr, 0, 0, &strip) : JpegCrop(s, d, ni, &size, st, 0, &strip);
    };
    ni->InImage.Line = first;
    // The first strip is given no output pointer; des goes in with the second strip.
    int64_t msg = crop(top.data(), nullptr, status);
    if (msg == SS_SUCCESS && whole.Line > first) {
        // The second buffer starts at the region's next row with nothing above it, so y must be 0
        // here. Keeping the page's y would make the call look for rows beyond the buffer's end.
        // The x offset still holds, as the rows are copied at full stride.
        ni->InImage.y = 0;
        ni->InImage.Line = whole.Line - first;
        msg = crop(rest.data(), des, status);
    }
    // Made after a failed strip as well, so that an open job does not run on into the next row.
    // Its status goes to a local, and the message returned stays that of the last strip.
    crop(nullptr, nullptr, &released);
    // Puts the input half back as the caller gave it, which also undoes anything the calls wrote
    // there; the output half keeps what they wrote.
    ni->InImage = whole;
    return msg;
}

// The length of the stream LayStreamOf laid last: the table's calls run one at a time.
uint64_t laidStreamBytes = 0;

// The length comes from the last LayStreamOf, not from src. Laying another row's stream before
// this call would pair this page with the wrong length.
int64_t Decode(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return DecodeStream(src, des, ni, status, laidStreamBytes);
}

// The whole stream is passed in one call; the strip's height comes from the record, where
// DecodedInStrips sets it.
int64_t DecodeInStrips(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t reset = 0;
    return DecodeSecondStrip(src, des, ni, status, laidStreamBytes, &reset);
}

// --- what each call asks for -------------------------------------------------------

void Nothing(NIDATA&) {}
void GrayOut(NIDATA& ni) { ni.OutImage.OutMode = kModeGray; }
void ColourOut(NIDATA& ni) { ni.OutImage.OutMode = kModeRGB; }
// Reads the input width, so it works only on a record whose InImage is already filled. The setups
// that build on it inherit the row size it states.
void BWOut(NIDATA& ni)
{
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.BW.BWThreshold = 128;
    // Whole bytes for the width, rounded up: 100 pixels give 107 / 8 = 13. The field has 16 bits,
    // so widths up to 524280 pixels fit and one pixel more wraps to 0.
    ni.OutImage.BW.BytesPerLine = uint16_t((ni.InImage.Pixel + 7) / 8);
}
// The output mode follows the input's, so the same setup serves gray, colour and padded rows.
void Crop(NIDATA& ni)
{
    ni.OutImage.OutMode = ni.InImage.ScanMode;
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
}
// Replaces the scan type 1 and background 255 that Record wrote, which holds only because Record
// runs the setup last.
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
// EdgeClean and CutOut start from this and change only the EdgeCleanup value, so an edit to the
// margins or background here reaches their rows too.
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
// Differs from BWDrop only in the extra 0x40 bit of AdvDrop.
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
// Sets the mode directly and not through BWOut, so this record states no BW row size or threshold;
// FormLines does the same.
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
// Together with Colourful this asks about the same RGB picture at two far ends, a threshold of 99
// with gray output and of 1 with colour output.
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
// The record the stream's page had: what the decoder fills and is asked again.
void Decoded(NIDATA& ni) { ni.OutImage.OutMode = ni.InImage.ScanMode; }
void DecodedInStrips(NIDATA& ni)
{
    Decoded(ni);
    ni.OutImage.Jpeg.JPEGDecodeLines = 16;
}

}  // namespace

// An export stands here several times when its mode or options change what it puts out. Fields
// left off the end of a row take the defaults of Subject, and the fields are positional, so a new
// one placed in the middle would shift the values of the longer rows.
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
    {"MultiStreamGray", MultiStreamFirst, kModeGray, GrayOut, Des::Grown, false, false, StatedRow::kAsAsked},
    {"MultiStreamBW", MultiStreamFirst, kModeRGB, BWOut, Des::Grown, false, false, StatedRow::kAsAsked},
    {"ContFormPaper", FinishedFormPage, kModeGray, FormStrip, Des::Stated},
    {"BookScanCorrection", Plain<BookScanCorrection>, kModeGray, GrayOut, Des::Caller},
    {"BlankPageDetection", Plain<BlankPageDetection>, kModeGray, Blank, Des::Unused},
    {"AutoColorDetectionGray", Plain<AutoColorDetection>, kModeRGB, AnyColour, Des::Caller},
    {"AutoColorDetectionColour", Plain<AutoColorDetection>, kModeRGB, Colourful, Des::Caller, true},
    {"AutoColorDetectionBW", Plain<AutoColorDetection>, kModeRGB, AnyColourBW, Des::Caller, false, false,
     StatedRow::kAsAsked},
    {"AutoOrientation", Plain<AutoOrientation>, kModeGray, Nothing, Des::Library},
    {"AutoOrientationColour", Plain<AutoOrientation>, kModeRGB, Nothing, Des::Library},
    {"AutoOrientationBW", Plain<AutoOrientation>, kModeBW, Nothing, Des::Library, false, false, StatedRow::kTight},
    {"AutoResolution", Plain<AutoResolution>, kModeGray, GrayOut, Des::Either},
    {"AdvColorDrop", Plain<AdvColorDrop>, kModeRGB, ColourDrop, Des::Caller},
    {"AdvColorDropBW", Plain<AdvColorDrop>, kModeRGB, BWDrop, Des::Caller, false, false, StatedRow::kAsAsked},
    {"AdvColorDrop2", Plain<AdvColorDrop2>, kModeRGB, AutomaticDrop, Des::Caller, false, false,
     StatedRow::kPixelEighth},
    {"AdvColorDrop2Padded", Plain<AdvColorDrop2>, kModeRGBPad, AutomaticDrop, Des::Caller, false, false,
     StatedRow::kPixelEighth},
    {"AdvColorKeep", Plain<AdvColorKeep>, kModeRGB, ColourDrop, Des::Caller},
    {"AdvColorKeepBW", Plain<AdvColorKeep>, kModeRGB, BWDrop, Des::Caller, false, false, StatedRow::kAsAsked},
    {"GrayQualityPhoto", Plain<GrayQuality>, kModeRGB, PhotoGray, Des::Caller},
    {"GrayQualityPlain", Plain<GrayQuality>, kModeRGB, PlainGray, Des::Caller},
    {"GrayQualityDocument", Plain<GrayQuality>, kModeGray, GrayOut, Des::Caller},
    {"BackgroundProcess", Plain<BackgroundProcess>, kModeGray, BackgroundSmooth, Des::Caller, true},
    {"BackgroundProcessColourPhoto", Plain<BackgroundProcess>, kModeRGB, ColourPhotoBackground, Des::Caller, true},
    {"lThreshold", Plain<lThreshold>, kModeGray, Threshold, Des::Caller, false, false, StatedRow::kAsAsked},
    {"lThresholdColour", Plain<lThreshold>, kModeRGB, Threshold, Des::Caller, false, false, StatedRow::kAsAsked},
    {"DoDespeckle", Plain<DoDespeckle>, kModeBW, RemoveDots, Des::Library, false, false,
     StatedRow::kTightOrStrideInPlace},
    {"PunchHoleRemoval", Plain<PunchHoleRemoval>, kModeGray, Nothing, Des::Either},
    {"PunchHoleRemovalColour", Plain<PunchHoleRemoval>, kModeRGB, Nothing, Des::Either},
    {"FormLinesRemoval", Plain<FormLinesRemoval>, kModeBW, FormLines, Des::Either, true, false, StatedRow::kStride},
    {"DoFilter", Plain<DoFilter>, kModeGray, Sharpen, Des::Caller, true},
    {"DoFilterColour", Plain<DoFilter>, kModeRGB, Sharpen, Des::Caller, true},
    {"PatchCode", ReadPatch, kModeBW, Nothing, Des::Unused},
    {"PatchCodeCreated", CreatePatch, kModeBW, Nothing, Des::Either, false, false, StatedRow::kTight},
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
// Taken from the array itself, so adding or removing a row needs no change here.
const size_t kSubjectCount = sizeof kSubjects / sizeof kSubjects[0];

// Kept apart from kSubjects because src must be a stream from LayStreamOf and not a raster from
// Lay. The names must differ, as StreamOf stores each stream under its row's name.
const Subject kDecoders[] = {
    {"JpegDecoder", Decode, kModeGray, Decoded, Des::Caller, false, false, StatedRow::kNone, true},
    {"JpegDecoderColour", Decode, kModeRGB, Decoded, Des::Caller, false, false, StatedRow::kNone, true},
    {"JpegDecoderColourStrips", DecodeInStrips, kModeRGB, DecodedInStrips, Des::Caller, false, false,
     StatedRow::kNone, true},
};
const size_t kDecoderCount = sizeof kDecoders / sizeof kDecoders[0];

NIDATA Record(const Subject& s, const Placement& at)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = s.mode;
    in.BitsPerPixel = BitsOf(s.mode);
    // 1-bit and 8-bit pages have one sample, 24-bit and 32-bit pages three: the fourth byte of a
    // padded pixel is not counted.
    in.SamplePerPixel = uint8_t(in.BitsPerPixel <= 8 ? 1 : 3);
    in.Pixel = at.width;
    in.Line = at.lines;
    in.x = at.x;
    in.y = at.y;
    in.XRes = in.YRes = 300;
    in.BackgroundColor = 255;
    in.CurPages = 1;
    // A negative padding leaves the field 0, so the record states no stride. Otherwise the row
    // must reach from the buffer's left edge to the region's right one, hence x + width, added in
    // 64 bits so that large values do not wrap before the size is worked out.
    in.BytesPerLine =
        at.padding < 0 ? 0 : uint32_t(MinBytesPerLine(uint64_t(at.x) + at.width, in.BitsPerPixel) + at.padding);
    // Has to come after the input fields: setups such as Crop and BWOut read the mode and width,
    // and others override values set above.
    s.setup(ni);
    return ni;
}

namespace {

// The picture: marks on a light page, the same wherever the region sits.
uint8_t Sample(uint32_t px, uint32_t py, uint32_t channel)
{
    // Takes coordinates within the region, not the buffer. The first term draws slanted blocks 4
    // pixels wide and 3 rows high, the second adds scattered single pixels: (0, 0) is dark, (4, 0)
    // is light as 1 % 5 and 28 % 23 are both non-zero.
    const bool dark = (px / 4 + py / 3) % 5 == 0 || (px * 7 + py * 13) % 23 == 0;
    // For channels 0 to 3 the dark values are 30, 50, 70, 90 and the light ones 215, 227, 239,
    // 251. They fit a byte, and the dark ones stay below the 128 at which Lay splits a 1-bit page.
    return dark ? uint8_t(30 + channel * 20) : uint8_t(215 + channel * 12);
}

}  // namespace

// The record's buffer, exactly y + Line rows, holding the picture in the region and
// 0x77 around it.
std::unique_ptr<GuardedBlock> Lay(const NIInImage& in)
{
    const uint64_t stride = StrideOf(in);
    // The rows above the region are part of the buffer, those below are not, so a read past the
    // last region row leaves the block.
    auto block = std::make_unique<GuardedBlock>(size_t(stride * (uint64_t(in.y) + in.Line)));
    uint8_t* rows = block->data();
    const uint32_t bits = in.BitsPerPixel;
    // At any other depth there is no pixel layout to draw, so the block goes back with its filler
    // only; the size still follows the record.
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return block;
    for (uint32_t r = 0; r < in.Line; ++r) {
        uint8_t* row = rows + (uint64_t(in.y) + r) * stride;
        for (uint32_t p = 0; p < in.Pixel; ++p) {
            const uint64_t at = uint64_t(in.x) + p;
            if (bits == 1) {
                const uint8_t bit = uint8_t(0x80 >> (at % 8));
                // Dark pixels are 1 bits, the leftmost pixel in the highest bit: pixel 10 is mask
                // 0x20 of byte 1. Light pixels clear their bit, since the filler may have set it,
                // and the bits next to the region in a shared byte stay as they were.
                row[at / 8] = Sample(p, r, 0) < 128 ? uint8_t(row[at / 8] | bit) : uint8_t(row[at / 8] & ~bit);
                continue;
            }
            // The offset is in whole pixels of the buffer. At 32 bits the fourth byte gets a
            // sample as well, so no filler is left inside the region.
            for (uint32_t c = 0; c < bits / 8; ++c) row[at * (bits / 8) + c] = Sample(p, r, c);
        }
    }
    return block;
}

namespace {

// The subject's good page encoded, once.
const std::vector<uint8_t>& StreamOf(const Subject& s)
{
    // Keyed by the row's name and kept for the whole run. A std::map does not move its elements on
    // insertion, so references returned earlier stay valid when other rows are added.
    static std::map<std::string, std::vector<uint8_t>> streams;
    auto it = streams.find(s.name);
    if (it != streams.end()) return it->second;
    NIDATA ni = Record(s, kGoodPage);
    // Comes after the row's setup, which for a decoder does not choose JPEG output; without it the
    // encoder would not get these settings.
    JpegOut(ni);
    const std::unique_ptr<GuardedBlock> raster = Lay(ni.InImage);
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    JpegEncoder(raster->data(), &stream, &ni, &size, &status);
    const auto* bytes = static_cast<const uint8_t*>(stream);
    // The bytes are copied before the library's block is released. If the encoder gave no stream,
    // an empty vector is stored, and later calls return that without trying again.
    it = streams.emplace(s.name, stream ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{}).first;
    FreeMemory(stream);
    return it->second;
}

}  // namespace

std::unique_ptr<GuardedBlock> LayStreamOf(const Subject& s)
{
    const std::vector<uint8_t>& stream = StreamOf(s);
    // The block has exactly the stream's length, so a decoder that reads past the end leaves it
    // instead of finding spare bytes.
    auto page = std::make_unique<GuardedBlock>(stream.size(), 0);
    std::memcpy(page->data(), stream.data(), stream.size());
    // Must change together with the page, because Decode and DecodeInStrips take their length from
    // here.
    laidStreamBytes = stream.size();
    return page;
}

// The stream was encoded from the good page whatever record the call is given, so the size is
// worked out from that page's input fields. The output half, with its number of lines per strip,
// still comes from ni, and the caller's record is not changed.
uint64_t DecodedBytes(const Subject& s, const NIDATA& ni)
{
    NIDATA header = ni;
    header.InImage = Record(s, kGoodPage).InImage;
    return JpegStripBytes(header);
}
