// The page exports of the built library, called with records that contradict themselves
// or point outside the page, as a hostile caller would: each is refused with the
// export's own codes and nothing is read past the buffer the record describes (the
// buffers are exact, so the address sanitizer sees any read past them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "veltro/cleanup_exports.h"
#include "veltro/code_exports.h"
#include "veltro/colour_exports.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/page_output_exports.h"

namespace {

using Export = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

// Builds a sound record with tight rows, which the tests then alter. Row bytes round up, so 75
// pixels of 1 bit take (75 + 7) / 8 = 10 bytes, and the product is formed in 64 bits so that it
// cannot wrap before the division. Fields not set here stay zero, including SamplePerPixel and the
// whole OutImage request.
NIDATA Record(uint8_t mode, uint8_t bits, uint32_t width, uint32_t lines)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = width;
    ni.InImage.Line = lines;
    ni.InImage.BytesPerLine = uint32_t((uint64_t(width) * bits + 7) / 8);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BackgroundColor = 255;
    ni.InImage.CurPages = 1;
    return ni;
}

// An export whose own mode check refuses a mode with its own codes; any export.
constexpr int kByModeCheck = 1, kAnyRefusal = 2;

// The record's fault, applied to a sound record of the export's own kind.
struct Fault {
    const char* name;
    std::function<void(NIInImage&)> apply;
    // With 0 the refusal must carry exactly the msg and status of the case.
    int codes = 0;  // kByModeCheck, kAnyRefusal: the export's own checks may refuse it first
};

// One export with the sound mode and depth it is given before a fault is applied. The pair msg and
// status is what it must answer wherever the fault leaves no choice of codes.
struct RefusalCase {
    const char* name;
    Export call;
    uint8_t mode, bits;
    int64_t msg, status;
    // Loosens the kByModeCheck faults for this export: any negative msg and status will do, since
    // its own check may answer before the common one.
    bool ownModeCodes = false;
};

// GoogleTest prints a parameter without a printer as raw bytes, which here would include pointers.
// The name keeps the output readable and the same from run to run.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Each fault starts from a 64 x 48 record and reads its depth to build the contradiction. At 8
// bits a row is 64 bytes: short_rows leaves 63, and region_past_the_row asks for 40 + 64 = 104
// pixels. The 25-bit and 31-bit entries widen the row to 256 bytes, above the 248 that 31 bits
// need, so that the depth alone is at fault and not the row length.
const Fault kFaults[] = {
    {"mode_says_32_bits", [](NIInImage& in) { in.ScanMode = kModePadRGB; }, kByModeCheck},
    {"mode_says_another_depth", [](NIInImage& in) { in.ScanMode = in.BitsPerPixel == 8 ? kModeRGB : kModeRGBPad; }, kByModeCheck},
    // The JPEG flag does not make a raster export take the contradiction for a stream.
    {"jpeg_flag_and_another_depth",
     [](NIInImage& in) { in.ScanMode = uint8_t(kModeJpegFlag | (in.BitsPerPixel == 8 ? kModeRGB : kModeRGBPad)); }, kByModeCheck},
    {"samples_disagree", [](NIInImage& in) { in.SamplePerPixel = in.BitsPerPixel == 24 ? 1 : 3; }},
    {"short_rows", [](NIInImage& in) { in.BytesPerLine -= 1; }},
    {"tight_rows_without_a_depth", [](NIInImage& in) { in.BitsPerPixel = 0, in.BytesPerLine = 0; }, kAnyRefusal},
    {"region_past_the_row", [](NIInImage& in) { in.x = 40; }},
    {"region_in_tight_rows", [](NIInImage& in) { in.x = 1, in.BytesPerLine = 0; }},
    // Depths and modes no engine knows, with rows long enough for what any would read.
    {"depth_zero", [](NIInImage& in) { in.BitsPerPixel = 0; }, kAnyRefusal},
    {"depth_two", [](NIInImage& in) { in.BitsPerPixel = 2; }, kAnyRefusal},
    {"depth_25", [](NIInImage& in) { in.BitsPerPixel = 25, in.BytesPerLine = in.Pixel * 4; }, kAnyRefusal},
    {"depth_31", [](NIInImage& in) { in.BitsPerPixel = 31, in.BytesPerLine = in.Pixel * 4; }, kAnyRefusal},
    {"mode_names_no_colour", [](NIInImage& in) { in.ScanMode = 0; }, kAnyRefusal},
    {"mode_names_two_colours",
     [](NIInImage& in) { in.ScanMode = uint8_t(in.ScanMode | (in.ScanMode == kModeBW ? kModeGray : kModeBW)); }, kAnyRefusal},
};

// The library is opened once for the whole suite and closed after its last case, so the cases run
// on the same library state.
class RecordRefusal : public ::testing::TestWithParam<RefusalCase> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

TEST_P(RecordRefusal, EveryContradictionIsRefusedWithTheExportsCodes)
{
    const RefusalCase& c = GetParam();
    for (const Fault& fault : kFaults) {
        // A new record for each fault keeps the faults from adding up; every refusal is then due
        // to one contradiction.
        NIDATA ni = Record(c.mode, c.bits, 64, 48);
        fault.apply(ni.InImage);
        // Exactly the bytes the record covers when its rows are read BytesPerLine apart.
        std::vector<uint8_t> page(std::max<uint64_t>(uint64_t(ni.InImage.BytesPerLine) * ni.InImage.Line, 1), 200);
        // 24576 bytes, eight for each pixel of the 64 x 48 page, so the exact size of the page
        // buffer is the tight limit here and not the output.
        std::vector<uint8_t> output(64 * 48 * 4 * 2, 0);
        void* out = output.data();
        // A positive start value shows whether the export wrote the status at all: left at 77, it
        // fails the check for a negative code below.
        int64_t status = 77;
        const int64_t msg = c.call(page.data(), &out, &ni, nullptr, &status);
        // Picks the loose or the exact check. With mode_says_32_bits, EdgeCleanup (ownModeCodes
        // set) may refuse with any negative codes, while DoFilter must give the pair from its
        // case. A kAnyRefusal fault is loose for every export.
        if (fault.codes == kAnyRefusal || (fault.codes == kByModeCheck && c.ownModeCodes)) {
            EXPECT_LT(msg, 0) << fault.name;
            EXPECT_LT(status, 0) << fault.name;
            continue;
        }
        EXPECT_EQ(msg, c.msg) << fault.name;
        EXPECT_EQ(status, c.status) << fault.name;
    }
}

// Fits DeskewCropCont, which has an extra output for the requested lines, to the Export signature.
// The line count is dropped because the refusal is judged by msg and status alone.
int64_t DeskewCropContNoRequest(const void* src, void** des, NIDATA* ni, void*, int64_t* status)
{
    int64_t requestLines = 0;
    return DeskewCropCont(src, des, ni, nullptr, status, &requestLines);
}

// The page exports that read the record's rows; the codes are each export's own
// for a record it cannot take.
INSTANTIATE_TEST_SUITE_P(
    Exports, RecordRefusal,
    ::testing::Values(
        RefusalCase{"BlankPageDetection", BlankPageDetection, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        RefusalCase{"GrayQuality", GrayQuality, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"MultiStream", MultiStream, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"PunchHoleRemoval", PunchHoleRemoval, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"AutoOrientation", AutoOrientation, kModeRGB, 24, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"AutoColorDetection", AutoColorDetection, kModeRGB, 24, SS_BITSUNSUPPORTED,
                    ERR_BITSUNSUPPORTED},
        RefusalCase{"AdvColorDrop", AdvColorDrop, kModeRGB, 24, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"DoFilter", DoFilter, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"BackgroundProcess", BackgroundProcess, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"DeskewCropCont", DeskewCropContNoRequest, kModeGray, 8, SS_BITSUNSUPPORTED,
                    ERR_BITSUNSUPPORTED},
        RefusalCase{"DoDespeckle", DoDespeckle, kModeBW, 1, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"AutoResolution", AutoResolution, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"AdvColorDrop2", AdvColorDrop2, kModeRGB, 24, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"AdvColorKeep", AdvColorKeep, kModeRGB, 24, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        RefusalCase{"EdgeCleanup", EdgeCleanup, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED, true},
        RefusalCase{"BookScanCorrection", BookScanCorrection, kModeGray, 8, SS_BITSUNSUPPORTED,
                    ERR_BITSUNSUPPORTED},
        RefusalCase{"FormLinesRemoval", FormLinesRemoval, kModeBW, 1, SS_ILLEGALDATA, ERR_ILLEGALDATA, true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Exports that hand the page back at the caller's padded stride write the padding too.
TEST(OutputPadding, IsWrittenNotLeftAsTheBlockHeldIt)
{
    // A plain TEST has no suite fixture, so the library is opened here and closed at the end.
    InitializeLib(nullptr);
    struct Case {
        const char* name;
        Export call;
    } cases[] = {{"DoFilter", DoFilter}, {"BackgroundProcess", BackgroundProcess}};
    for (const Case& c : cases) {
        NIDATA ni = Record(kModeGray, 8, 64, 48);
        // Rows of 71 bytes for 64 pixels: columns 64 to 70 are padding, and they are what the loop
        // at the end inspects.
        ni.InImage.BytesPerLine = 64 + 7;
        ni.OutImage.Filter = 1;
        ni.OutImage.Mask.FilterMaskSize = 3;
        // The output is filled with 0x5A (90), a value the page does not hold, as its bytes are
        // 180 or 40. A padding byte still at 90 after the call is therefore taken as never
        // written.
        std::vector<uint8_t> page(uint64_t(71) * 48, 180), output(page.size(), 0x5A);
        // Steps through the buffer as one run, so the dark bytes fall in the padding as well as in
        // the picture. As 71 is no multiple of 5, they shift from row to row.
        for (size_t i = 0; i < page.size(); i += 5) page[i] = 40;
        void* out = output.data();
        int64_t status = 0;
        ASSERT_EQ(c.call(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS) << c.name;
        // The padding check reads the caller's vector, so it means something only if the export
        // wrote there and did not hand out another block.
        ASSERT_EQ(out, output.data()) << c.name;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 64; x < 71; ++x) ASSERT_NE(output[y * 71 + x], 0x5A) << c.name << " " << x << "," << y;
    }
    TerminateLib();
}

// A page with its rows padded must give what the same page gives with tight rows.
struct StrideCase {
    // One export with a page and a request it accepts. The same case is run at several strides, so
    // nothing in it may depend on the padding.
    const char* name;
    Export call;
    uint8_t mode, bits;
    // Also tells Run how to measure the output rows: 1 bit for kModeBW, 8 for kModeGray, and the
    // input depth for anything else, such as the 0 of PunchHoleRemoval.
    uint16_t outMode;
    uint32_t width, lines;
    uint16_t xRes;
    bool ownBlock = false;  // the export hands out a block of its own and takes none
};

void PrintTo(const StrideCase& c, std::ostream* os) { *os << c.name; }

// What one call answered, kept after its block is released. The bytes are packed rows without
// padding, so that outputs from different input strides can be compared directly.
struct Output {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, lines = 0;
    std::vector<uint8_t> bytes;
};

class PaddedRows : public ::testing::TestWithParam<StrideCase> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }

    // The page's pixels at the given stride; the padding holds bytes no picture has.
    static Output Run(const StrideCase& c, uint32_t padding)
    {
        // Builds the page, calls the export and copies its answer out. Only the padding differs
        // between two runs of a case.
        NIDATA ni = Record(c.mode, c.bits, c.width, c.lines);
        ni.InImage.XRes = ni.InImage.YRes = c.xRes;
        // One set of request options is filled in for all the cases, so that a case needs to name
        // only its output mode. The black-and-white row length is rounded up to whole bytes: 80
        // pixels give 10.
        ni.OutImage.OutMode = c.outMode;
        ni.OutImage.Noise.ratio = 50;
        ni.OutImage.Noise.dotsNumber = 3;
        ni.OutImage.BW.BytesPerLine = uint16_t((c.width + 7) / 8);
        ni.OutImage.Gray.ColorFilter = 1;
        // The tight length is taken from the record before it is overwritten, as it is still
        // needed to tell picture from padding. For 75 pixels of 1 bit it is 10, and paddings of 1
        // and 13 give strides of 11 and 23.
        const uint32_t tight = ni.InImage.BytesPerLine, stride = tight + padding;
        ni.InImage.BytesPerLine = stride;
        std::vector<uint8_t> page(uint64_t(stride) * c.lines, 0x5A);
        uint32_t state = 12345;
        for (uint32_t y = 0; y < c.lines; ++y)
            for (uint32_t x = 0; x < tight; ++x) {
                // The generator advances for picture bytes only, never for padding. Starting from
                // the same state, it therefore draws the same picture at any stride; the unsigned
                // product wraps by definition.
                state = state * 1103515245u + 12345u;
                // Four bits of the state are tested and only all four at zero gives 20, so about
                // one byte in sixteen is dark. Neither 20 nor 230 equals the 0x5A of the padding.
                page[uint64_t(y) * stride + x] = uint8_t((state >> 16) & 0xF0 ? 230 : 20);
            }
        // A caller's buffer, which some exports require; others may hand out their own.
        std::vector<uint8_t> given(uint64_t(c.width) * c.lines * 4, 0x77);
        // A null pointer asks the export for a block of its own. After the call, comparing the
        // pointer with the given buffer tells who owns the output.
        void* out = c.ownBlock ? nullptr : given.data();
        Output o;
        o.msg = c.call(page.data(), &out, &ni, nullptr, &o.status);
        o.width = ni.OutImage.ImageWidth;
        o.lines = ni.OutImage.ImageHeight;
        // Output rows are measured from the width the export reported, not from the input stride:
        // the output is expected packed even when the input was padded.
        const uint64_t row = c.outMode == kModeBW ? (uint64_t(o.width) + 7) / 8
                                                  : MinBytesPerLine(o.width, c.outMode == kModeGray ? 8 : c.bits);
        if (out) o.bytes.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + row * o.lines);
        // Only a block from the library goes to FreeMemory. The given buffer belongs to its
        // vector, and releasing it here would free it twice.
        if (out != given.data()) FreeMemory(out);
        return o;
    }
};

// The tight page sets the answer and two padded ones must match it in codes, size and bytes. An
// engine that steps by the picture width instead of the stride would drift by the padding on each
// row and give another picture.
TEST_P(PaddedRows, GiveThePictureOfTightRows)
{
    const StrideCase& c = GetParam();
    const Output tight = Run(c, 0);
    // Without these two checks, a call that fails the same way at every stride would compare equal
    // and pass.
    ASSERT_EQ(tight.msg, SS_SUCCESS);
    ASSERT_FALSE(tight.bytes.empty());
    // Added to the 240 bytes of an 80-pixel colour row, these give 241 and 253. Neither is a
    // multiple of 3, so an engine that rounds the stride to whole pixels is caught too.
    for (uint32_t padding : {1u, 13u}) {
        const Output padded = Run(c, padding);
        EXPECT_EQ(padded.msg, tight.msg) << padding;
        EXPECT_EQ(padded.status, tight.status) << padding;
        EXPECT_EQ(padded.width, tight.width) << padding;
        EXPECT_EQ(padded.lines, tight.lines) << padding;
        // Compared as a plain truth value, so a mismatch reports the padding and not a dump of the
        // picture bytes.
        EXPECT_TRUE(padded.bytes == tight.bytes) << "padding " << padding;
    }
}

// The exports whose engines do not step by the record's stride.
INSTANTIATE_TEST_SUITE_P(
    Exports, PaddedRows,
    ::testing::Values(StrideCase{"PunchHoleRemoval", PunchHoleRemoval, kModeGray, 8, 0, 300, 400, 200, true},
                      StrideCase{"AutoResolution", AutoResolution, kModeGray, 8, kModeGray, 90, 120, 300},
                      StrideCase{"DoDespeckle", DoDespeckle, kModeBW, 1, kModeBW, 75, 60, 300, true},
                      StrideCase{"AdvColorDrop", AdvColorDrop, kModeRGB, 24, kModeBW, 80, 60, 300},
                      StrideCase{"AdvColorKeep", AdvColorKeep, kModeRGB, 24, kModeGray, 80, 60, 300}),
    [](const ::testing::TestParamInfo<StrideCase>& info) { return std::string(info.param.name); });

// Where the page sits in the caller's buffer: the region's rows at a stride, or
// BytesPerLine 0 for tight rows; the buffer is exactly the rows the record covers, y + Line
// of them.
struct Placement {
    const char* name;
    // Bytes added after the end of the region, on top of what its offset already adds to the row.
    uint32_t padding;
    // The record says 0 while the buffer is still laid out with tight rows, which the export has
    // to work out from width and depth.
    bool zeroStride;
    // The column counts pixels at 8 and 24 bits but whole bytes at 1 bit, where Run multiplies it
    // by 8: 5 becomes pixel 40.
    uint16_t x, y;
};

// The first entry must stay the tight one, because the test takes its reference answer from
// kPlacements[0].
const Placement kPlacements[] = {
    {"tight", 0, false, 0, 0},
    {"padded", 13, false, 0, 0},
    {"stride_zero", 0, true, 0, 0},
    {"region_in_the_row", 0, false, 5, 0},
    {"region_down_the_page", 3, false, 2, 4},
};

// A picture's tight rows, `row` bytes each.
using Picture = std::vector<uint8_t> (*)(uint64_t row, uint32_t lines);

// Dark marks in a tinted field, with no document edge to find.
std::vector<uint8_t> Speckles(uint64_t row, uint32_t lines)
{
    // The row length is in bytes, so the function serves every depth: a colour page gets three
    // values a pixel and a 1-bit page gets the same bytes as bit patterns.
    std::vector<uint8_t> px(row * lines);
    uint32_t state = 4321;
    for (uint32_t y = 0; y < lines; ++y)
        for (uint64_t x = 0; x < row; ++x) {
            state = state * 1103515245u + 12345u;
            // Dark blocks 6 bytes wide and 5 rows high recur along the row every 42 bytes: 0 to 5,
            // then 42 to 47 in the first rows. The random term adds about one byte in 32 as single
            // specks.
            const bool dark = ((x / 6 + y / 5) % 7 == 0) || ((state >> 16) & 0x1F) == 0;
            // The value depends on x % 3, so a colour pixel has 200 in its first channel and 230
            // in the other two. Dark bytes are 20, 50 or 80 by the same rule.
            const uint8_t tint = uint8_t(x % 3 == 0 ? 200 : 230);
            px[y * row + x] = dark ? uint8_t(20 + x % 3 * 30) : tint;
        }
    return px;
}

// The sheet of TurnedDocument, as parts of the page's width and height.
constexpr double kSheetWidth = 0.64, kSheetHeight = 0.6;

// A gray sheet with lines of print, turned 3 degrees about the page's centre, on a dark
// backing: the crop exports cut out the sheet, smaller than the page.
std::vector<uint8_t> TurnedDocument(uint64_t width, uint32_t lines)
{
    // One byte stands for one pixel, so this picture suits 8-bit pages only; on those the row
    // length passed in equals the width.
    std::vector<uint8_t> px(width * lines);
    const double c = std::cos(0.0523599), s = std::sin(0.0523599);
    // Half sizes, measured from the centre. A 300 x 240 page gives 96 and 72, hence a sheet of 192
    // x 144.
    const double cx = width / 2.0, cy = lines / 2.0, hw = width * kSheetWidth / 2, hh = lines * kSheetHeight / 2;
    uint32_t state = 4321;
    for (uint32_t y = 0; y < lines; ++y)
        for (uint64_t x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const int grain = int(state >> 29);
            // Turns the offset from the centre back by 3 degrees into the sheet's own axes, where
            // the sheet and its lines of print are plain upright rectangles to test against.
            const double dx = double(x) - cx, dy = y - cy, u = dx * c + dy * s, v = dy * c - dx * s;
            const bool sheet = std::fabs(u) <= hw && std::fabs(v) <= hh;
            // Three rows in twelve are print, kept 10 pixels clear of the sides. The sheet test
            // comes first and makes v + hh zero or more, so the remainder is never negative.
            const bool print = sheet && std::fabs(u) < hw - 10 && int(v + hh) % 12 < 3;
            // With grain from 0 to 7 the three levels stay apart and within a byte: backing 20 to
            // 27, print 50 to 57, paper 218 to 225.
            px[y * width + x] = uint8_t(!sheet ? 20 + grain : print ? 50 + grain : 225 - grain);
        }
    return px;
}

// One export with a request that must succeed on the tight page. Run alone sets the placement, so
// a case describes only the picture and what is asked for.
struct PlacedCase {
    const char* name;
    Export call;
    uint8_t mode, bits;
    uint32_t width, lines;
    bool keepsStride;  // hands the page back at the caller's stride
    // Runs on the finished record but before the stride and region are set. It may read Pixel, as
    // BWOut does, while any BytesPerLine, x or y it set in InImage would be overwritten.
    std::function<void(NIDATA&)> setup;
    bool blockOut = false;  // *pDes NULL: the export hands out a block of its own
    Picture picture = Speckles;
    // Scales the expected width of a turned sheet; 2 for the merge, which is given the same page
    // as both sides.
    uint32_t sides = 1;  // copies of the page the output holds side by side
};

void PrintTo(const PlacedCase& c, std::ostream* os) { *os << c.name; }

class PlacedPage : public ::testing::TestWithParam<PlacedCase> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }

    // The same picture wherever it sits; bytes outside it are 0x77.
    static Output Run(const PlacedCase& c, const Placement& at)
    {
        // Lays the case's picture at one placement, calls the export and copies the picture part
        // of its output.
        NIDATA ni = Record(c.mode, c.bits, c.width, c.lines);
        c.setup(ni);
        NIInImage& in = ni.InImage;
        const uint64_t tight = MinBytesPerLine(c.width, c.bits);
        // The row reaches from the caller's first column to the end of the region, then the
        // padding. A 300-pixel gray page at x = 5 gives 305 bytes, so a region at no padding ends
        // exactly with its row.
        const uint64_t stride =
            at.zeroStride ? tight : MinBytesPerLine(uint64_t(c.bits == 1 ? at.x * 8 : at.x) + c.width, c.bits) + at.padding;
        in.BytesPerLine = at.zeroStride ? 0 : uint32_t(stride);
        // A 1-bit region starts on a byte here, so the same bytes make the same picture.
        const uint16_t x = uint16_t(c.bits == 1 ? at.x * 8 : at.x);
        in.x = x, in.y = at.y;
        // The bytes before the region in each row. At 1 bit x is a multiple of 8, so pixel 40
        // begins at byte 5 with no bits to shift.
        const uint64_t offset = MinBytesPerLine(x, c.bits);
        std::vector<uint8_t> page(stride * (at.y + c.lines), 0x77);
        // Drawn from the tight size alone, so the placement cannot change the picture.
        const std::vector<uint8_t> picture = c.picture(tight, c.lines);
        for (uint32_t y = 0; y < c.lines; ++y)
            std::copy_n(&picture[y * tight], tight, &page[(at.y + y) * stride + offset]);
        // Four bytes a pixel with some spare columns and rows, which also holds the output of
        // exports that write at the caller's padded stride.
        std::vector<uint8_t> given(uint64_t(c.width + 16) * (c.lines + 8) * 4, 0);
        void* out = c.blockOut ? nullptr : given.data();
        Output o;
        o.msg = c.call(page.data(), &out, &ni, nullptr, &o.status);
        o.width = ni.OutImage.ImageWidth;
        o.lines = ni.OutImage.ImageHeight;
        // An export may move to the region or fill in a stride for its own work, but it has to
        // give back the record with the caller's values. This is checked on failing calls as well.
        EXPECT_EQ(in.x, x);
        EXPECT_EQ(in.BytesPerLine, at.zeroStride ? 0u : stride) << "the record is the caller's again";
        // The top bit is dropped before the mode is compared. A mode that is neither
        // black-and-white nor gray is read at the depth of the input, which covers cases that
        // leave OutMode at 0.
        const uint16_t outMode = ni.OutImage.OutMode & 0x7F;
        const uint32_t outBits = outMode == kModeBW ? 1 : outMode == kModeGray ? 8 : c.bits;
        const uint64_t row = MinBytesPerLine(o.width, outBits);
        // Exports marked keepsStride answer at the caller's stride, unless the caller gave 0; then
        // their rows are tight. For a 120-pixel gray page padded by 13, rows lie 133 bytes apart
        // and 120 of them are compared.
        const uint64_t outStride = c.keepsStride && !at.zeroStride ? stride : row;
        // A refused call leaves the bytes empty, as its block may hold nothing to compare.
        if (out && o.msg == SS_SUCCESS)
            for (uint32_t y = 0; y < o.lines; ++y)
                o.bytes.insert(o.bytes.end(), static_cast<uint8_t*>(out) + y * outStride,
                               static_cast<uint8_t*>(out) + y * outStride + row);
        // Same ownership rule as in PaddedRows: a block other than the given buffer came from the
        // library and goes back to it.
        if (out != given.data()) FreeMemory(out);
        return o;
    }
};

// Every placement must give the codes, size and bytes of the tight page. The pages outside the
// region hold 0x77, so an export that reads from the wrong place is likely to change its answer.
TEST_P(PlacedPage, GivesTheAnswerOfTheTightPage)
{
    const PlacedCase& c = GetParam();
    const Output tight = Run(c, kPlacements[0]);
    ASSERT_EQ(tight.msg, SS_SUCCESS);
    // Guards against an export that returns the page uncropped at every placement, which would
    // compare equal. A 300 x 240 page must come out near 192 x 144 within 5 pixels, and the merge
    // near 384 wide within 10.
    if (c.picture == TurnedDocument) {
        // A real crop: the turned sheet alone, straightened, not the page.
        EXPECT_NEAR(tight.width, c.sides * c.width * kSheetWidth, c.sides * 5.0);
        EXPECT_NEAR(tight.lines, c.lines * kSheetHeight, 5.0);
    }
    // The tight page is run a second time as the first entry, so an answer that depends on an
    // earlier call shows up here as well.
    for (const Placement& at : kPlacements) {
        const Output o = Run(c, at);
        EXPECT_EQ(o.msg, tight.msg) << at.name;
        EXPECT_EQ(o.status, tight.status) << at.name;
        EXPECT_EQ(o.width, tight.width) << at.name;
        EXPECT_EQ(o.lines, tight.lines) << at.name;
        EXPECT_TRUE(o.bytes == tight.bytes) << at.name;
    }
}

void GrayOut(NIDATA& ni, uint8_t mode, uint8_t filter)
{
    ni.OutImage.OutMode = kModeGray;
    ni.OutImage.Gray.Mode = mode;
    ni.OutImage.Gray.ColorFilter = filter;
}

// Needs the page width already in the record, since the output row length comes from it: 80 pixels
// give 10 bytes, 160 give 20.
void BWOut(NIDATA& ni, uint8_t mode, uint8_t threshold)
{
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.BW.Mode = mode;
    ni.OutImage.BW.BWThreshold = threshold;
    ni.OutImage.BW.BytesPerLine = uint16_t((ni.InImage.Pixel + 7) / 8);
}

// EdgeCleanup's margin fill alone, in a background no page pixel has.
void FillMargins(NIDATA& ni, uint8_t mode, NIMargins edge)
{
    ni.OutImage.OutMode = mode;
    ni.OutImage.EdgeCleanup = 1;
    ni.OutImage.Edge = edge;
    // The bytes Speckles draws are 20, 50, 80, 200 and 230, so a gray fill of 255 stands out from
    // the picture. In colour only red is set; green and blue keep the record's zero, giving 250,
    // 0, 0.
    ni.OutImage.Gray.BackgroundColor = ni.OutImage.BW.BackgroundColor = 255;
    ni.OutImage.Color.BackgroundColorR = 250;
}

// The crop exports: crop and deskew into a raster of the page's own mode.
void CropOut(NIDATA& ni)
{
    // Replaces the 300 dpi of Record, so that the 300 x 240 page counts as 3 x 2.4 inches.
    ni.InImage.XRes = ni.InImage.YRes = 100;
    ni.OutImage.OutMode = kModeGray;
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
}

// The first document's item leads the output, and its size stands for the output's.
int64_t DetectAngle(const void* src, void** des, NIDATA* ni, void*, int64_t* status)
{
    // Room for four items in the caller's block, which is why its case leaves blockOut false.
    int64_t capacity = 4;
    const int64_t msg = DeskewCropOnlyDetectAngle(src, des, ni, &capacity, status);
    const auto* item = static_cast<const CropAngleItem*>(*des);
    // Run measures the output by the record's image size, which this wrapper fills from the item.
    // The angle and origin are compared too, as they lie at the start of the bytes Run copies; the
    // sheet's size also lets the crop check apply.
    ni->OutImage.ImageWidth = uint32_t(item->Width);
    ni->OutImage.ImageHeight = uint32_t(item->Height);
    return msg;
}

// Passes the page as the second side through the parameter other exports leave null, so both
// halves of the output show the same sheet.
int64_t MergeSameSides(const void* src, void** des, NIDATA* ni, void*, int64_t* status)
{
    return Merge2Side(src, des, ni, src, status);
}

// The whole raster page in one call, and the job released after it.
int64_t JpegCropContWholePage(const void* src, void** des, NIDATA* ni, void*, int64_t* status)
{
    // The second call, with no source and no output, ends the job so that the next placement
    // starts afresh. Its status goes to a variable of its own, leaving the status of the crop for
    // the caller. The block handed out by the first call must outlive the release, because Run
    // reads it afterwards.
    uint64_t size = 0;
    int64_t strip = 0;
    const int64_t msg = JpegCropCont(src, des, ni, &size, status, 0, nullptr, 0, 0, &strip);
    int64_t released = 0;
    JpegCropCont(nullptr, nullptr, ni, &size, &released, 0, nullptr, 0, 0, &strip);
    return msg;
}

// As JpegCropContWholePage, for the export with the shorter parameter list: crop first, then
// release with a separate status so that the crop's answer is kept.
int64_t JpegCropWholePage(const void* src, void** des, NIDATA* ni, void*, int64_t* status)
{
    uint64_t size = 0;
    int64_t strip = 0;
    const int64_t msg = JpegCrop(src, des, ni, &size, status, 0, &strip);
    int64_t released = 0;
    JpegCrop(nullptr, nullptr, ni, &size, &released, 0, &strip);
    return msg;
}

// The arguments after each setup are blockOut, picture and sides. Cases with TurnedDocument are
// gray and ask for a crop; the others use Speckles, where no sheet is to be found.
INSTANTIATE_TEST_SUITE_P(
    Exports, PlacedPage,
    ::testing::Values(
        PlacedCase{"BackgroundProcess", BackgroundProcess, kModeGray, 8, 120, 100, true,
                   [](NIDATA& ni) {
                       ni.InImage.XRes = ni.InImage.YRes = 100;
                       ni.OutImage.BackgroundSmooth = 1;
                   }},
        // Text pages with hatch removal off threshold the caller's page itself.
        PlacedCase{"BackgroundProcessText", BackgroundProcess, kModeGray, 8, 120, 100, true,
                   [](NIDATA& ni) {
                       ni.InImage.XRes = ni.InImage.YRes = 100;
                       ni.OutImage.BackgroundSmooth = 0x10;
                       ni.OutImage.Mask.BackgroundSensitivity = 5;
                   }},
        PlacedCase{"BackgroundProcessColourPhoto", BackgroundProcess, kModeRGB, 24, 120, 100, true,
                   [](NIDATA& ni) {
                       ni.InImage.XRes = ni.InImage.YRes = 100;
                       ni.OutImage.OutMode = kModeRGB;
                       ni.OutImage.BackgroundSmooth = 0x20;
                       ni.OutImage.Mask.BackgroundSensitivity = 3;
                   }},
        PlacedCase{"GrayQualityPhoto", GrayQuality, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) { GrayOut(ni, 1, 0); }},
        PlacedCase{"GrayQualityPlain", GrayQuality, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) { GrayOut(ni, 2, 0); }},
        PlacedCase{"GrayQualityDocument", GrayQuality, kModeGray, 8, 80, 60, false,
                   [](NIDATA& ni) { GrayOut(ni, 0, 0); }},
        PlacedCase{"AdvColorDrop2Automatic", AdvColorDrop2, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) {
                       ni.OutImage.OutMode = kModeBW;
                       ni.OutImage.BW.AdvDrop = 0x41;
                       ni.OutImage.BW.ColorFilter = 1;
                       // Fixed for the 80-pixel width of this case: 80 / 8 = 10. It has to change
                       // with the width, which BWOut would otherwise take care of.
                       ni.OutImage.BW.BytesPerLine = 10;
                   }},
        PlacedCase{"AdvColorKeepGray", AdvColorKeep, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) { GrayOut(ni, 0, 1); }},
        PlacedCase{"AdvColorDropGray", AdvColorDrop, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) { GrayOut(ni, 0, 1), ni.OutImage.Gray.AdvDrop = 1; }},
        PlacedCase{"PunchHoleRemoval", PunchHoleRemoval, kModeGray, 8, 300, 400, false,
                   [](NIDATA& ni) { ni.InImage.XRes = ni.InImage.YRes = 200; }, true},
        PlacedCase{"AutoResolution", AutoResolution, kModeGray, 8, 90, 120, false,
                   [](NIDATA& ni) { ni.OutImage.OutMode = kModeGray; }},
        PlacedCase{"DoDespeckle", DoDespeckle, kModeBW, 1, 75, 60, false,
                   [](NIDATA& ni) {
                       // At 75 pixels the last byte of a row holds 3 pixels and 5 spare bits.
                       // Whole bytes are compared, so the spare bits have to come out alike at
                       // each placement too.
                       ni.OutImage.OutMode = kModeBW;
                       ni.OutImage.Noise.ratio = 50;
                       ni.OutImage.Noise.dotsNumber = 3;
                   },
                   true},
        PlacedCase{"DoFilter", DoFilter, kModeGray, 8, 70, 50, true,
                   [](NIDATA& ni) { ni.OutImage.Filter = 2, ni.OutImage.Mask.FilterMaskSize = 5; }},
        PlacedCase{"FormLinesRemoval", FormLinesRemoval, kModeBW, 1, 120, 90, true,
                   [](NIDATA& ni) {
                       ni.OutImage.OutMode = kModeBW;
                       ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
                       ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = 20;
                   },
                   true},
        PlacedCase{"BlankPageDetection", BlankPageDetection, kModeGray, 8, 90, 120, false,
                   [](NIDATA& ni) { ni.OutImage.BlankThreshold = 5; }},
        PlacedCase{"BookScanCorrection", BookScanCorrection, kModeGray, 8, 120, 90, false,
                   [](NIDATA& ni) { ni.OutImage.OutMode = kModeGray; }, true},
        PlacedCase{"EdgeCleanupFill", EdgeCleanup, kModeGray, 8, 90, 70, true,
                   [](NIDATA& ni) { FillMargins(ni, kModeGray, {4, 3, 6, 2}); }},
        PlacedCase{"EdgeCleanupFillColour", EdgeCleanup, kModeRGB, 24, 90, 70, true,
                   [](NIDATA& ni) { FillMargins(ni, kModeRGB, {4, 3, 6, 2}); }},
        PlacedCase{"EdgeCleanupFillBW", EdgeCleanup, kModeBW, 1, 90, 70, true,
                   [](NIDATA& ni) { FillMargins(ni, kModeBW, {5, 3, 11, 2}); }},
        PlacedCase{"DeskewCropFeeder", DeskewCrop, kModeGray, 8, 300, 240, false, CropOut, true, TurnedDocument},
        PlacedCase{"DeskewCropFlatbed", DeskewCrop, kModeGray, 8, 300, 240, false,
                   [](NIDATA& ni) { CropOut(ni), ni.InImage.ScanType = 0, ni.InImage.BackgroundColor = 0; }, true,
                   TurnedDocument},
        PlacedCase{"SwitchBackgroundFeeder", SwitchBackground, kModeGray, 8, 300, 240, false, CropOut, true,
                   TurnedDocument},
        PlacedCase{"DeskewCropOnlyDetectAngleFeeder", DetectAngle, kModeGray, 8, 300, 240, false, CropOut, false,
                   TurnedDocument},
        PlacedCase{"Merge2Side", MergeSameSides, kModeGray, 8, 300, 240, false,
                   [](NIDATA& ni) { CropOut(ni), ni.InImage.ScanType = 2, ni.OutImage.Merge2Side = 1; }, true,
                   TurnedDocument, 2},
        PlacedCase{"JpegCropContRaw", JpegCropContWholePage, kModeGray, 8, 300, 240, false, CropOut, true,
                   TurnedDocument},
        PlacedCase{"JpegCropRaw", JpegCropWholePage, kModeGray, 8, 300, 240, false, CropOut, true, TurnedDocument},
        PlacedCase{"AutoColorDetectionGray", AutoColorDetection, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) { GrayOut(ni, 0, 0), ni.OutImage.ACThreshold = 99; }},
        PlacedCase{"AutoColorDetectionPhotoGray", AutoColorDetection, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) { GrayOut(ni, 1, 0), ni.OutImage.ACThreshold = 99; }},
        PlacedCase{"AutoColorDetectionBW", AutoColorDetection, kModeRGB, 24, 80, 60, false,
                   [](NIDATA& ni) { BWOut(ni, 0, 80), ni.OutImage.ACThreshold = 99; }},
        PlacedCase{"AutoColorDetectionDynamicBW", AutoColorDetection, kModeRGB, 24, 160, 120, false,
                   [](NIDATA& ni) {
                       // BWOut is called first and the remaining fields are added to its request;
                       // its fixed threshold is 0 here and DyThreshold is set instead.
                       BWOut(ni, 1, 0), ni.OutImage.ACThreshold = 99;
                       ni.OutImage.BW.DyThreshold = 5;
                   }},
        PlacedCase{"AutoColorDetectionColour", AutoColorDetection, kModeRGB, 24, 80, 60, true,
                   [](NIDATA& ni) { ni.OutImage.OutMode = kModeRGB, ni.OutImage.ACThreshold = 1; }}),
    [](const ::testing::TestParamInfo<PlacedCase>& info) { return std::string(info.param.name); });

}  // namespace
