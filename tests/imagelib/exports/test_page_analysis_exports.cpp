// Page analysis exports: BlankPageDetection's verdicts and codes; the checks and codes
// of AutoColorDetection, AutoOrientation and AutoResolution; no status without pStatus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"
#include "veltro/page_analysis_exports.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Export = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

// Builds the record these tests start from; whatever is not set here stays zero, so
// OutImage.ImageWidth and RefBlankSize read 0 until a test or an export writes them. Rows are
// tight by default; a test that wants padding or the BytesPerLine 0 form overwrites the field
// afterwards.
NIDATA Page(uint8_t scanMode, uint8_t bits, uint32_t w, uint32_t h, uint16_t dpi = 300)
{
    NIDATA ni{};
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    // Bits are rounded up to whole bytes: 13 pixels at 1 bit give (13 + 7) / 8 = 2 bytes, 64 at 24
    // bits give 192. The width is widened first so the product cannot wrap in 32 bits.
    ni.InImage.BytesPerLine = uint32_t((uint64_t(w) * bits + 7) / 8);
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.OutImage.BlankThreshold = 10;
    return ni;
}

// The message is SS_SUCCESS for blank and non-blank pages alike; only the status tells them apart.
// The first two cases share one page and differ only in RefBlankSize, so the reference size alone
// flips the verdict.
TEST(BlankPageDetection, VerdictInTheStatus)
{
    Bytes page(400 * 300, 235);
    // The dot moves 7 columns a row and wraps at the width: row 57 has it in column 399, row 58 in
    // column 6.
    for (uint32_t y = 0; y < 300; ++y) page[y * 400 + (y * 7) % 400] = 10;  // a dark dot per row
    struct Case {
        const char* name;
        uint32_t ref;
        int64_t msg, status;
    } cases[] = {{"blank by code size", 100000, SS_SUCCESS, ERR_BLANKPAGE},
                 {"not blank by code size", 300, SS_SUCCESS, ERR_NONE},
                 {"blank by histogram", 0, SS_SUCCESS, ERR_BLANKPAGE}};
    for (const Case& c : cases) {
        // The conditional yields a temporary in both branches, a copy of page in the second;
        // binding it to a const reference keeps it alive to the end of the iteration, so
        // src.data() stays valid during the call.
        const Bytes& src = c.ref == 0 ? Bytes(400 * 300, 235) : page;
        NIDATA ni = Page(kModeGray, 8, 400, 300);
        ni.OutImage.RefBlankSize = c.ref;
        // Preset to a value none of the cases expects, so a status the call does not write fails
        // the check.
        int64_t status = 77;
        EXPECT_EQ(BlankPageDetection(src.data(), nullptr, &ni, nullptr, &status), c.msg) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        // The unary plus passes a promoted temporary; EXPECT_EQ binds its arguments by reference,
        // which a packed or bit-field member would not allow.
        EXPECT_EQ(+ni.OutImage.ImageWidth, 400u);
        EXPECT_EQ(+ni.OutImage.ImageHeight, 300u);
    }
}

// The failures fall in two groups: pages the detector cannot judge, answered SS_UNKNOWNFAIL, and
// missing arguments, which have codes of their own. The buffer is sized for the 32-bit page, so
// the 8-bit records describe only its beginning.
TEST(BlankPageDetection, FailuresAndTheirCodes)
{
    const Bytes page(150 * 120 * 4, 200);
    NIDATA ni = Page(kModeRGBPad, 32, 150, 120);
    ni.OutImage.RefBlankSize = 5000;
    int64_t status = 77;
    // A small 32-bit page has no small-page rule; a JPEG-flagged mode no raster.
    EXPECT_EQ(BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status), SS_UNKNOWNFAIL);
    // The message reports the failure while the status stays ERR_NONE, so a caller that looks at
    // the status alone would miss it.
    EXPECT_EQ(status, ERR_NONE);
    // A fresh record also puts RefBlankSize back to 0, so this call and the next run without a
    // reference size.
    ni = Page(0x82, 8, 150, 120);
    EXPECT_EQ(BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status), SS_UNKNOWNFAIL);
    ni = Page(kModeGray, 8, 150, 120, 40);
    EXPECT_EQ(BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status), SS_UNKNOWNFAIL);

    EXPECT_EQ(BlankPageDetection(nullptr, nullptr, &ni, nullptr, &status), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
    // A missing record gives ERR_ILLEGALDATA here and in AutoColorDetection, but
    // ERR_NULLDESCRIPTOR in AutoOrientation and AutoResolution, although the message is the same.
    EXPECT_EQ(BlankPageDetection(page.data(), nullptr, nullptr, nullptr, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_ILLEGALDATA);
    // With neither a record nor a place for the status, the message must still come back and
    // nothing may be written through the null pointer.
    EXPECT_EQ(BlankPageDetection(page.data(), nullptr, nullptr, nullptr, nullptr), SS_BITSUNSUPPORTED);
}

// The gray copy of a large colour page refused: the engine's memory failure.
void* Refuse(size_t) { return nullptr; }
// Refuse turns down new blocks, while Grow and NoSize fill the remaining places of the set. Grow
// uses realloc to match the std::free installed beside it.
void* Grow(void* b, size_t s) { return std::realloc(b, s); }
size_t NoSize(void*) { return 0; }

TEST(BlankPageDetection, OutOfMemory)
{
    const Bytes page(400 * 300 * 3, 240);
    NIDATA ni = Page(kModeRGB, 24, 400, 300);
    ni.OutImage.RefBlankSize = 5000;
    SetAllocFunctions(Refuse, std::free, Grow, NoSize);
    int64_t status = 77;
    const int64_t msg = BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status);
    // The installed functions outlast the call, so they are cleared before the checks; that is why
    // the message is kept in a variable instead of being tested in place.
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(msg, SS_LOWMEMORY);
    EXPECT_EQ(status, ERR_LOWMEMORY);
}

// A colour page whose record leaves BytesPerLine 0 (tight rows) is copied whole.
TEST(PageAnalysisExports, AColourPageWithTightRowsIsCopied)
{
    NIDATA ni = Page(kModeRGB, 24, 64, 48);
    ni.InImage.BytesPerLine = 0;
    Bytes px(64 * 48 * 3);
    // Each pixel has one strong channel and two weak equal ones, which makes the page plainly
    // coloured: pixel 5 is 250, 15, 15. The weak value runs from 10 to 49 and then repeats, so
    // neighbouring pixels differ and a shifted copy would show.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 3 == 0 ? 250 : 10 + (i / 3) % 40);
    // No source byte is 0, so a part of the page left uncopied stays visible in this zeroed block.
    Bytes given(px.size(), 0);
    void* out = given.data();
    int64_t status = 0;
    ASSERT_EQ(AutoColorDetection(px.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
    ASSERT_EQ(status, ERR_COLORFOUND);
    EXPECT_TRUE(given == px);
}

// Each case runs twice on the same record, with and without a status pointer, and must give the
// same message both times. The output pointer has to stay null throughout, even for the success
// case that finds no colour.
TEST(PageAnalysisExports, ChecksAndCodes)
{
    // Four bytes a pixel cover the 32-bit case; the uniform value has no colour in it, which the
    // ERR_NOCOLORFOUND case relies on.
    const Bytes px(64 * 64 * 4, 128);
    // The flags replace an argument with null at the call, and change edits the record just before
    // it. The case with both 200 dpi and no source fixes the order of the checks: the resolution
    // answer wins over the missing buffer.
    struct Case {
        const char* name;
        Export call;
        bool noSrc, noRecord;
        void (*change)(NIDATA&);
        int64_t msg, status;
    } cases[] = {
        {"colour: no source", AutoColorDetection, true, false, nullptr, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
        {"colour: no record", AutoColorDetection, false, true, nullptr, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"colour: gray page", AutoColorDetection, false, false, [](NIDATA& n) { n.InImage.ScanMode = kModeGray; },
         SS_BITSUNSUPPORTED, ERR_BADVALUE},
        {"colour: 32-bit page", AutoColorDetection, false, false,
         [](NIDATA& n) { n.InImage.ScanMode = kModeRGBPad, n.InImage.BitsPerPixel = 32; }, SS_BITSUNSUPPORTED,
         ERR_BITSUNSUPPORTED},
        {"colour: JPEG-flagged colour runs, a gray page is not colour", AutoColorDetection, false, false,
         [](NIDATA& n) { n.InImage.ScanMode = 0x84; }, SS_SUCCESS, ERR_NOCOLORFOUND},
        {"orientation: no record", AutoOrientation, false, true, nullptr, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
        {"orientation: no source", AutoOrientation, true, false, nullptr, SS_ILLEGALINPUTBUFFER,
         ERR_ILLEGALINPUTBUFFER},
        {"orientation: no hooks", AutoOrientation, false, false, nullptr, SS_NOTSUPPORT, ERR_NOTSUPPORT},
        {"resolution: no record", AutoResolution, false, true, nullptr, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
        {"resolution: 200 dpi before the source", AutoResolution, true, false,
         [](NIDATA& n) { n.InImage.XRes = 200; }, SS_NOTSUPPORT, ERR_NOTSUPPORT},
        {"resolution: no source", AutoResolution, true, false, nullptr, SS_ILLEGALINPUTBUFFER,
         ERR_ILLEGALINPUTBUFFER},
        {"resolution: no picker", AutoResolution, false, false, nullptr, SS_NOTSUPPORT, ERR_NOTSUPPORT},
    };
    // The case without hooks depends on none being installed, whatever ran earlier in the process.
    InstallOrientationHooks(nullptr, nullptr);
    for (const Case& c : cases) {
        NIDATA ni = Page(kModeRGB, 24, 64, 64);
        if (c.change) c.change(ni);
        void* out = nullptr;
        int64_t status = 77;
        EXPECT_EQ(c.call(c.noSrc ? nullptr : px.data(), &out, c.noRecord ? nullptr : &ni, nullptr, &status), c.msg)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_EQ(c.call(c.noSrc ? nullptr : px.data(), &out, c.noRecord ? nullptr : &ni, nullptr, nullptr), c.msg)
            << c.name << " without a status";
    }
}

// The hook is a plain function pointer and cannot carry state, so the tests pass the wanted angle
// and result through these globals and must set them before each call.
int64_t gAngle = 0;
long gHookResult = 0;
long FakeDetect(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long, long,
                long)
{
    *angle = gAngle;
    return gHookResult;
}
long FakeCompanion() { return 0; }

// The hook's angle counts 128 to a degree: 23040 / 128 = 180 and 11520 / 128 = 90, matching the
// statuses. With Rotate 6 the quarter turn is reported but not carried out. A hook failure passes
// through as the message, while the status depends on which failure it was, and is ERR_NONE for
// SS_NOTSUPPORT.
TEST(PageAnalysisExports, OrientationFromTheHook)
{
    InstallOrientationHooks(FakeDetect, FakeCompanion);
    Bytes px(8 * 4, 0);
    px[0] = 9;  // top left
    struct Case {
        int64_t angle;
        long hook;
        uint8_t rotate;
        int64_t msg, status;
        bool turned;
    } cases[] = {{23040, 0, 0, SS_SUCCESS, ERR_ORIENTATION180, true},
                 {11520, 0, 6, SS_SUCCESS, ERR_ORIENTATION90, false},
                 {0, SS_ILLEGALDATA, 0, SS_ILLEGALDATA, ERR_ORIENTATIONFAIL, false},
                 {0, SS_BITSUNSUPPORTED, 0, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED, false},
                 {0, SS_NOTSUPPORT, 0, SS_NOTSUPPORT, ERR_NONE, false}};
    for (const Case& c : cases) {
        gAngle = c.angle;
        gHookResult = c.hook;
        NIDATA ni = Page(kModeGray, 8, 8, 4);
        ni.OutImage.Rotate = c.rotate;
        void* out = nullptr;
        int64_t status = 77;
        EXPECT_EQ(AutoOrientation(px.data(), &out, &ni, nullptr, &status), c.msg) << c.angle;
        EXPECT_EQ(status, c.status) << c.angle;
        // Fatal on a mismatch, because the branch below reads through the pointer.
        ASSERT_EQ(out != nullptr, c.turned) << c.angle;
        if (c.turned) {
            EXPECT_EQ(static_cast<uint8_t*>(out)[8 * 4 - 1], 9);  // a half turn puts it bottom right
            EXPECT_EQ(+ni.OutImage.ImageWidth, 8u);
            FreeMemory(out);
        } else {
            // A page that was not turned leaves the output size at the zero the record started
            // with.
            EXPECT_EQ(+ni.OutImage.ImageWidth, 0u);
        }
    }
    InstallOrientationHooks(nullptr, nullptr);
}

// What the detector was handed: its stride and the page's rows as it reads them.
Bytes gSeenRows;
// Starts at a stride no page has, so a detector that was never called is noticed.
long gSeenStride = -1;
// Copies width bytes from each row, which is right only for 8-bit pages, and then asks for a half
// turn so that the export also has to produce an output.
long RecordingDetect(const void* src, int64_t* angle, long, long width, long lines, long stride, long, long*, long*,
                     long, long, long, long, long, long)
{
    gSeenStride = stride;
    gSeenRows.clear();
    const auto* px = static_cast<const uint8_t*>(src);
    for (long y = 0; y < lines; ++y) gSeenRows.insert(gSeenRows.end(), px + y * stride, px + y * stride + width);
    *angle = 23040;
    return 0;
}

// A padded page and one with BytesPerLine 0 (tight rows) get the answer and the turned
// page of the same page with tight rows.
TEST(PageAnalysisExports, OrientationWhateverTheStride)
{
    InstallOrientationHooks(RecordingDetect, FakeCompanion);
    constexpr uint32_t kW = 8, kH = 4;
    // Strides of 8, 13 and 0; the last stands for tight rows, so the buffer itself is laid out
    // with a pitch of 8.
    for (const uint32_t stride : {kW, kW + 5, 0u}) {
        const uint32_t pitch = stride ? stride : kW;
        // The filler is 165 while the pixels end at 37, so padding mistaken for pixels cannot go
        // unnoticed.
        Bytes px(size_t(pitch) * kH, 0xA5);
        Bytes tight;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) tight.push_back(px[y * pitch + x] = uint8_t(10 * y + x));
        NIDATA ni = Page(kModeGray, 8, kW, kH);
        ni.InImage.BytesPerLine = stride;
        void* out = nullptr;
        int64_t status = 77;
        EXPECT_EQ(AutoOrientation(px.data(), &out, &ni, nullptr, &status), SS_SUCCESS) << stride;
        EXPECT_EQ(status, ERR_ORIENTATION180) << stride;
        // The detector is given tight rows in all three cases, the padded page included.
        EXPECT_EQ(gSeenStride, long(kW)) << stride;
        EXPECT_EQ(gSeenRows, tight) << stride;
        ASSERT_NE(out, nullptr) << stride;
        EXPECT_EQ(static_cast<uint8_t*>(out)[0], tight.back()) << stride;  // turned half way round
        EXPECT_EQ(+ni.OutImage.ImageWidth, kW) << stride;
        FreeMemory(out);
    }
    InstallOrientationHooks(nullptr, nullptr);
}

// Reads no pixels, so the turn depends on gAngle alone and not on the pattern in the page.
long TurnBy(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long, long,
            long)
{
    *angle = gAngle;
    return 0;
}

// The region's pixels numbered (1-bit: a pattern of bits), laid at (x, y) of a page whose
// other pixels read 0xEE; 1-bit neighbours are 0, since a region row's spare bits join the
// turned page's width.
struct PlacedRegion {
    // Describes the page with the region in it: Pixel and Line are the region's size, x and y its
    // corner, and BytesPerLine the stride of the whole page.
    NIDATA ni;
    // The same region pixels twice, inside the larger page and as a page of their own, the latter
    // being the reference.
    Bytes page, tight;
};

// A negative extra gives BytesPerLine 0. It is used only with x 0, because the record's width is
// the region's and tight rows would leave no room for pixels to its left.
PlacedRegion Place(uint8_t bits, uint32_t w, uint32_t h, uint16_t x, uint16_t y, int64_t extra)
{
    const uint8_t mode = bits == 1 ? kModeBW : bits == 8 ? kModeGray : kModeRGB;
    PlacedRegion r{Page(mode, bits, w, h), {}, {}};
    NIInImage& in = r.ni.InImage;
    in.x = x;
    in.y = y;
    // The stride covers the pixels left of the region too: at 1 bit, x 16 and 13 pixels make 29
    // bits, hence 4 bytes, and an extra of 3 gives 7.
    in.BytesPerLine = extra < 0 ? 0 : uint32_t(MinBytesPerLine(uint64_t(x) + w, bits) + uint64_t(extra));
    const uint64_t stride = StrideOf(in), row = MinBytesPerLine(w, bits);
    r.page.assign(stride * (y + h), bits == 1 ? 0 : 0xEE);
    r.tight.assign(row * h, 0);
    for (uint32_t line = 0; line < h; ++line) {
        uint8_t* placed = r.page.data() + (uint64_t(y) + line) * stride;
        uint8_t* own = r.tight.data() + line * row;
        if (bits != 1) {
            for (uint64_t b = 0; b < row; ++b) placed[MinBytesPerLine(x, bits) + b] = own[b] = uint8_t(line * 31 + b);
            continue;
        }
        for (uint32_t p = 0; p < w; ++p) {
            if ((line * 5 + p * 3) % 7 > 2) continue;
            const uint32_t at = x + p;
            // The leftmost pixel is the top bit. With x 3, pixel 5 falls on bit 8 of the page row,
            // byte 1 mask 0x80, but in the tight row on byte 0 mask 0x04.
            placed[at / 8] = uint8_t(placed[at / 8] | 0x80 >> (at % 8));
            own[p / 8] = uint8_t(own[p / 8] | 0x80 >> (p % 8));
        }
    }
    return r;
}

// The turned page's rows: tight, as the header says, whatever the region's place.
Bytes TurnedRows(const void* out, const NIDATA& ni)
{
    // The size comes from the output part of the record and the depth from the input part, so this
    // is valid only after a successful turn and before the block is freed.
    const auto* px = static_cast<const uint8_t*>(out);
    return Bytes(px, px + MinBytesPerLine(ni.OutImage.ImageWidth, ni.InImage.BitsPerPixel) * ni.OutImage.ImageHeight);
}

// Every depth, quarter turn and region placement (on and off a byte, padded, tight and
// BytesPerLine 0), into a new block, a block of the library and in place: the turned page
// is the one the region gives as a tight page of its own, in tight rows; a 1-bit page
// names its row length.
TEST(PageAnalysisExports, OrientationTurnsARegionIntoTightRows)
{
    // The reference comes from the same export, run on the region as a tight page, so this test
    // proves that placement and destination do not matter, not that the turn itself is right; the
    // tests above check single pixels for that.
    InstallOrientationHooks(TurnBy, FakeCompanion);
    enum class Into { NewBlock, LibraryBlock, InPlace };
    struct Spot {
        uint16_t x, y;
        int64_t extra;  // bytes past the row's last pixel; -1: BytesPerLine 0
    } spots[] = {{0, 0, 0}, {0, 0, 5}, {0, 0, -1}, {0, 6, 0}, {0, 6, 5}, {0, 6, -1},
                 {8, 0, 0}, {16, 6, 3}, {3, 0, 0}, {3, 6, 2}};
    for (const uint8_t bits : {uint8_t(1), uint8_t(8), uint8_t(24)})
        for (const uint32_t w : {13u, 16u})
            for (const Spot& at : spots)
                for (const int64_t angle : {int64_t(0), int64_t(11520), int64_t(23040), int64_t(34560)})
                    for (const Into into : {Into::NewBlock, Into::LibraryBlock, Into::InPlace}) {
                        gAngle = angle;
                        // Not a multiple of 8, so quarter turns of 1-bit pages also have to deal
                        // with rows that end inside a byte.
                        const uint32_t h = 11;
                        PlacedRegion r = Place(bits, w, h, at.x, at.y, at.extra);
                        const std::string where = std::to_string(bits) + "-bit " + std::to_string(w) + " at " +
                                                  std::to_string(at.x) + ", " + std::to_string(at.y) + " +" +
                                                  std::to_string(at.extra) + " turned " + std::to_string(angle) +
                                                  " into " + std::to_string(int(into));
                        NIDATA alone = Page(r.ni.InImage.ScanMode, bits, w, h);
                        void* expected = nullptr;
                        int64_t status = 0;
                        ASSERT_EQ(AutoOrientation(r.tight.data(), &expected, &alone, nullptr, &status), SS_SUCCESS)
                            << where;
                        // Copied out because the block is released before the call under test.
                        const Bytes turned = TurnedRows(expected, alone);
                        FreeMemory(expected);

                        const Bytes before = r.page;
                        // The library block of 16 bytes is smaller than every turned page here,
                        // the least being 2 x 11 = 22 bytes, so the export has to provide a larger
                        // one and may change the pointer.
                        void* out = into == Into::InPlace        ? r.page.data()
                                    : into == Into::LibraryBlock ? AllocateMemory(nullptr, 16, 0)
                                                                 : nullptr;
                        const int64_t msg = AutoOrientation(r.page.data(), &out, &r.ni, nullptr, &status);
                        // A tight 13 x 11 page at 1 bit has 22 bytes, but turned a quarter it
                        // needs at least 13 rows of 2 bytes, 26. The same region on a padded page
                        // can fit, so the condition compares sizes instead of naming cases.
                        if (into == Into::InPlace && turned.size() > r.page.size()) {
                            EXPECT_EQ(msg, SS_ILLEGALDATA) << where;  // a 1-bit quarter turn longer than the page
                            EXPECT_EQ(r.page, before) << where;
                            // Skips the release below, since the pointer still refers to the
                            // vector's own storage.
                            continue;
                        }
                        ASSERT_EQ(msg, SS_SUCCESS) << where;
                        EXPECT_EQ(+r.ni.OutImage.ImageWidth, +alone.OutImage.ImageWidth) << where;
                        EXPECT_EQ(+r.ni.OutImage.ImageHeight, +alone.OutImage.ImageHeight) << where;
                        if (bits == 1) {
                            EXPECT_EQ(uint64_t(r.ni.OutImage.BW.BytesPerLine),
                                      MinBytesPerLine(r.ni.OutImage.ImageWidth, 1))
                                << where;
                        }
                        EXPECT_EQ(TurnedRows(out, r.ni), turned) << where;
                        if (into == Into::InPlace) {
                            EXPECT_EQ(out, r.page.data()) << where;
                        } else {
                            // Outside the in-place case the source must come through unchanged,
                            // and the returned block is the test's to free.
                            EXPECT_EQ(r.page, before) << where;
                            FreeMemory(out);
                        }
                    }
    InstallOrientationHooks(nullptr, nullptr);
}

// A 1-bit page's row length goes back in 16 bits: a turn whose rows would be longer is
// refused before anything is written.
TEST(PageAnalysisExports, OrientationRefusesA1BitPitchTheRecordCannotHold)
{
    InstallOrientationHooks(TurnBy, FakeCompanion);
    gAngle = 11520;
    constexpr uint32_t kLines = 8 * 65536;  // turned: rows of 65536 bytes
    Bytes page(kLines, 0x5A);
    // Eight pixels at 1 bit make rows of one byte, so the buffer of kLines bytes is exactly the
    // page.
    NIDATA ni = Page(kModeBW, 1, 8, kLines);
    void* out = nullptr;
    int64_t status = 0;
    EXPECT_EQ(AutoOrientation(page.data(), &out, &ni, nullptr, &status), SS_ILLEGALDATA);
    EXPECT_EQ(status, ERR_ILLEGALDATA);
    EXPECT_EQ(out, nullptr);
    // The refusal comes before the output size is filled in, so the record can be used again for
    // the second call.
    EXPECT_EQ(+ni.OutImage.ImageWidth, 0u);
    ni.InImage.Line = kLines - 8;  // one byte less fits
    EXPECT_EQ(AutoOrientation(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
    // 524280 lines become 524280 / 8 = 65535 bytes a row, the largest value 16 bits can hold.
    EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, 65535u);
    FreeMemory(out);
    InstallOrientationHooks(nullptr, nullptr);
}

}  // namespace
