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

#include "export_subjects.h"
#include "imagelib/services/result_codes.h"
#include "veltro/cleanup_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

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
    // The colour detection's buffer holds Line x BytesPerLine at least, whatever the
    // rendering asked: a page found in colour comes back as it is.
    if (std::string(s.name).rfind("AutoColorDetection", 0) == 0) row = std::max(row, StrideOf(ni.InImage));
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

INSTANTIATE_TEST_SUITE_P(Exports, Hostile, ::testing::ValuesIn(kSubjects, kSubjects + kSubjectCount),
                         [](const ::testing::TestParamInfo<Subject>& info) { return std::string(info.param.name); });

const Subject& SubjectNamed(const char* name)
{
    return *std::find_if(kSubjects, kSubjects + kSubjectCount,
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
