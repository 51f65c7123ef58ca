// The code-size method of blank_page2: statistics2's estimate against the encoder's
// code, its early stop, 1-bit layouts, colour pages as luminance, and the small-page
// rule by dark and light share.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "g4_test_pages.h"
#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/code_size_page.h"
#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/services/allocator.h"

namespace {

using Bytes = std::vector<uint8_t>;

NIDATA Reference(uint32_t refBlankSize, uint32_t bytesPerLine = 0)
{
    NIDATA ni{};
    ni.OutImage.RefBlankSize = refBlankSize;
    ni.InImage.BytesPerLine = bytesPerLine;
    return ni;
}

int32_t Stat(const uint8_t* page, int32_t w, int32_t h, uint16_t mode, uint32_t ref, uint32_t bpl = 0)
{
    const NIDATA ni = Reference(ref, bpl);
    return statistics2(page, &w, &h, 300, mode, &ni);
}

// The estimate as the smallest reference that calls the page blank, minus one; the
// verdict must be monotonic in the reference for the search to hold.
uint32_t Estimate(const uint8_t* page, int32_t w, int32_t h, uint16_t mode, uint32_t bpl = 0)
{
    uint32_t lo = 187, hi = 1u << 30;  // Stat(lo) is 0, Stat(hi) is 1
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        (Stat(page, w, h, mode, mid, bpl) ? hi : lo) = mid;
    }
    return hi - 1;
}

// 8-bit copy of a 1-bit page: set bits 255, clear bits 0.
Bytes Gray(const BitPage& p)
{
    Bytes g(size_t(p.width) * p.height);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) g[size_t(y) * p.width + x] = p.white(x, y) ? 255 : 0;
    return g;
}

TEST(CodeSizeTest, WhitePageAndReferenceFloor)
{
    const Bytes white(300 * 200, 230);
    EXPECT_EQ(Estimate(white.data(), 300, 200, 8), 215u);  // (200 + 24) / 8 + 187
    EXPECT_EQ(Stat(white.data(), 300, 200, 8, 216), 1);
    EXPECT_EQ(Stat(white.data(), 300, 200, 8, 215), 0);
    for (uint32_t ref : {0u, 100u, 186u, 190u}) EXPECT_EQ(Stat(white.data(), 300, 200, 8, ref), 0) << ref;
}

TEST(CodeSizeTest, EstimateMatchesTheEncodersCodeAcrossLayouts)
{
    struct Case {
        const char* name;
        BitPage page;
    } cases[] = {{"text", TextLikePage(640, 300, 5)},
                 {"noise", NoisePage(333, 120, 0.2, 7)},
                 {"halftone", HalftonePage(250, 101, 3)}};
    for (const Case& c : cases) {
        const BitPage& p = c.page;
        const uint32_t estimate = Estimate(p.bits.data(), int32_t(p.width), int32_t(p.height), 1, p.stride);
        const size_t code = EncodeG4(p.bits.data(), p.width, p.height, p.stride).size();
        EXPECT_LE(std::abs(int64_t(estimate) - 187 - int64_t(code)), 1) << c.name;

        // The same pixels as 8-bit values, and in rows padded by two bytes.
        const Bytes gray = Gray(p);
        EXPECT_EQ(Estimate(gray.data(), int32_t(p.width), int32_t(p.height), 8), estimate) << c.name;
        BitPage padded(p.width, p.height, p.stride + 2);
        for (uint32_t y = 0; y < p.height; ++y) {
            std::memcpy(&padded.bits[size_t(y) * padded.stride], &p.bits[size_t(y) * p.stride], p.stride);
            padded.bits[size_t(y) * padded.stride + p.stride] = 0x00;  // black padding must not count
        }
        EXPECT_EQ(Estimate(padded.bits.data(), int32_t(p.width), int32_t(p.height), 1, padded.stride), estimate)
            << c.name;
    }
}

TEST(CodeSizeTest, EarlyStopKeepsTheVerdict)
{
    const BitPage p = TextLikePage(800, 400, 9);
    const Bytes gray = Gray(p);
    const uint32_t estimate = Estimate(gray.data(), 800, 400, 8);
    for (uint32_t ref = 190; ref < estimate + 400; ref += 37)
        EXPECT_EQ(Stat(gray.data(), 800, 400, 8, ref), estimate < ref ? 1 : 0) << ref;
}

NIDATA BlankRecord(uint32_t ref, uint8_t scanMode)
{
    NIDATA ni = Reference(ref);
    ni.InImage.ScanMode = scanMode;
    return ni;
}

TEST(BlankPageCodeSize, SmallPagesByDarkAndLightShare)
{
    // 150 x 120 = 18000 pixels; user 10: 2 x 10 % = 3600 pixels may differ.
    auto page = [](uint32_t dark) {
        Bytes g(150 * 120, 220);
        std::memset(g.data(), 20, dark);
        return g;
    };
    struct Case {
        uint32_t dark;
        double user;
        int32_t result;
    } cases[] = {{1000, 10, kBlankBlank}, {4000, 10, kBlankNotBlank}, {4000, 1, kBlankBlank},
                 {15000, 10, kBlankBlank}, {9000, 10, kBlankNotBlank}};
    for (const Case& c : cases) {
        NIDATA ni = BlankRecord(5000, kModeGray);
        const Bytes g = page(c.dark);
        EXPECT_EQ(blank_page2(g.data(), 150, 150, 120, 300, 8, c.user, 1.0, &ni), c.result) << c.dark << " " << c.user;
    }
    // The same page in 1-bit rows padded by a byte: the padding is not pixels.
    BitPage bits(150, 120, 20);
    for (uint32_t i = 0; i < 1000; ++i) bits.set(i % 150, i / 150, false);
    for (uint32_t y = 0; y < 120; ++y) bits.bits[size_t(y) * 20 + 19] = 0;
    NIDATA ni = BlankRecord(5000, kModeBW);
    EXPECT_EQ(blank_page2(bits.bits.data(), 20, 150, 120, 300, 1, 10, 1.0, &ni), kBlankBlank);

    const Bytes colour(150 * 120 * 4, 200);
    ni = BlankRecord(5000, kModeRGBPad);
    EXPECT_EQ(blank_page2(colour.data(), 600, 150, 120, 300, 32, 10, 1.0, &ni), kBlankModeError);
}

TEST(BlankPageCodeSize, ArgumentChecks)
{
    const Bytes g(300 * 200, 255);
    NIDATA ni = BlankRecord(5000, kModeGray);
    struct Case {
        int32_t w, h, res;
        uint8_t mode;
        int32_t result;
    } cases[] = {{300, 0, 300, 8, kBlankBadSize},   {0, 200, 300, 8, kBlankBadSize},
                 {300, 200, 49, 8, kBlankBadSize},  {300, 200, 50, 8, kBlankBlank},
                 {300, 200, 300, 3, kBlankModeError}, {300, 200, 300, 0x82, kBlankModeError}};
    for (const Case& c : cases)
        EXPECT_EQ(blank_page2(g.data(), c.w, c.w, c.h, c.res, c.mode, 10, 1.0, &ni), c.result)
            << c.w << "x" << c.h << " at " << c.res << " mode " << int(c.mode);
}

TEST(BlankPageCodeSize, ColourPagesAreJudgedByTheirLuminance)
{
    // White pixels whose fourth byte is 0: as raw bytes every fourth one would be dark.
    const uint32_t w = 400, h = 200;
    Bytes rgbx(size_t(w) * h * 4, 250), rgb(size_t(w) * h * 3, 250);
    for (size_t i = 3; i < rgbx.size(); i += 4) rgbx[i] = 0;
    rgb[size_t(100) * w * 3 + 150 * 3] = 0;  // one dark red channel stays light in luminance
    NIDATA ni = BlankRecord(230, kModeRGBPad);
    EXPECT_EQ(blank_page2(rgbx.data(), int32_t(w * 4), w, h, 300, 32, 10, 1.0, &ni), kBlankBlank);
    ni = BlankRecord(230, kModeRGB);
    EXPECT_EQ(blank_page2(rgb.data(), int32_t(w * 3), w, h, 300, 24, 10, 1.0, &ni), kBlankBlank);
}

// The size a refusing allocator was last asked for.
size_t gAsked = 0;
void* RefusingAlloc(size_t size)
{
    gAsked = size;
    return nullptr;
}
void* RefusingRealloc(void*, size_t) { return nullptr; }
size_t RefusingUsableSize(void*) { return 0; }

// The one-bit page of the widest page a signed width holds asks for rows of 2^28 bytes,
// not a wrapped sum. The allocator refuses, so nothing is touched; one line lies within
// the margin, so no pixel is read.
TEST(BlankPageCodeSize, WidestPageRowsSizedIn64Bits)
{
    const uint8_t pixel = 255;
    const PageLuma page{&pixel, 1, INT32_MAX, 1, 8, 0};
    gAsked = 0;
    ASSERT_EQ(SetAllocFunctions(RefusingAlloc, std::free, RefusingRealloc, RefusingUsableSize), 1);
    EXPECT_THROW(PageForCodeSize(page, 300), std::bad_alloc);
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(gAsked, size_t(1) << 28);
}

// Specks less than a millimetre apart are one mark, counted when together they reach the
// smallest mark (1.5 mm): a row of 0.17 mm specks 0.34 mm apart, and specks 2 mm apart, in
// the middle of a 300-dpi page and their transpose (a column).
TEST(BlankPageCodeSize, SpecksCloserThanAMillimetreAreOneMark)
{
    constexpr uint32_t kSide = 600;
    struct Case {
        int32_t specks, pitch;  // pixels from one speck to the next
        int32_t result;
    } cases[] = {{2, 6, kBlankBlank},    {3, 6, kBlankBlank},     // 0.68 and 1.19 mm together
                 {4, 6, kBlankNotBlank}, {8, 6, kBlankNotBlank},  // 1.69 and 3.7 mm
                 {8, 26, kBlankBlank}};                           // 2 mm apart
    for (const Case& c : cases)
        for (bool column : {false, true}) {
            Bytes g(size_t(kSide) * kSide, 230);
            for (int32_t i = 0; i < c.specks; ++i)
                for (int32_t a = 0; a < 2; ++a)
                    for (int32_t b = 0; b < 2; ++b) {
                        const size_t along = size_t(250 + i * c.pitch + a), across = size_t(300 + b);
                        g[column ? along * kSide + across : across * kSide + along] = 30;
                    }
            // The least reference a page without a mark that counts stays under.
            NIDATA ni = BlankRecord((kSide + 24) / 8 + 188, kModeGray);
            EXPECT_EQ(blank_page2(g.data(), kSide, kSide, kSide, 300, 8, 10, 1.0, &ni), c.result)
                << c.specks << " specks " << c.pitch << " px apart" << (column ? ", a column" : "");
        }
}

}  // namespace
