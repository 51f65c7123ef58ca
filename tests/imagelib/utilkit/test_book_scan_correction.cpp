// The book-scan driver: its refusals, the page handed back without a binding line, the
// fall-back to the flat page when dewarping has nothing to hold on to, and long pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "book_spreads.h"
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Result {
    int32_t rc;
    uint32_t width, height;
    Bytes image;  // empty when no buffer came back
};

Result Correct(const Bytes& src, int w, int h, int srcMode, int desMode, int dpi, uint32_t processing)
{
    uint8_t* out = nullptr;
    Result r{0, 0, 0, {}};
    r.rc = bscBookScanCorrection(src.data(), w, h, srcMode, desMode, dpi, processing, &out, &r.width, &r.height);
    if (out) {
        r.image.assign(out, out + size_t(r.width) * r.height * ikBytesPerPixel(desMode));
        FreeMemory(out);
    }
    return r;
}

TEST(BookScanCorrection, RefusesBadArgumentsBeforeAllocating)
{
    const Bytes px(400 * 280, 200);
    struct Case {
        int srcMode, desMode;
        uint32_t processing;
    } cases[] = {{3, 2, 1}, {24, 2, 1}, {2, 0, 1}, {2, 2, 0}, {2, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcMode << " " << c.desMode << " " << c.processing);
        const Result r = Correct(px, 400, 280, c.srcMode, c.desMode, 100, c.processing);
        EXPECT_EQ(r.rc, kKitBadMode);
        EXPECT_TRUE(r.image.empty());
    }
}

// Without a binding line the page comes back unchanged in the destination mode; pages
// under 128 work pixels have none (here 12700 px at 10,000 dpi is 127 px at 100 dpi).
TEST(BookScanCorrection, NoLineHandsThePageBack)
{
    Spread blank;
    blank.depth = 0, blank.nearText = blank.farText = false, blank.channels = 3;
    const Bytes page = MakeSpread(blank);
    Spread small;
    small.width = 120, small.height = 120, small.binding = 60.5;
    const Bytes tiny = MakeSpread(small);

    Result r = Correct(page, 400, 280, kKitRGB, kKitRGB, 100, kBSCShadow);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.width, 400u);
    EXPECT_EQ(r.image, page);
    r = Correct(page, 400, 280, kKitRGB, kKitXRGB, 300, kBSCShadow | kBSCDewarp);
    ASSERT_EQ(r.image.size(), page.size() / 3 * 4);
    EXPECT_TRUE(r.image[0] == 0 && std::memcmp(&r.image[1], &page[0], 3) == 0);
    r = Correct(tiny, 120, 120, kKitGray, kKitGray, 100, kBSCShadow);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.image, tiny);
    const Bytes wide(12700, 128);
    r = Correct(wide, 12700, 1, kKitGray, kKitGray, 10000, kBSCShadow);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.image, wide);
    // A gray page cannot become colour.
    r = Correct(tiny, 120, 120, kKitGray, kKitRGB, 100, kBSCShadow);
    EXPECT_EQ(r.rc, kKitBadMode);
    EXPECT_TRUE(r.image.empty());

    // In place: the caller's buffer is the result, nothing written.
    Bytes own = page;
    uint8_t* dest = own.data();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(bscBookScanCorrection(own.data(), 400, 280, kKitRGB, kKitRGB, 100, kBSCShadow, &dest, &w, &h), 0);
    EXPECT_EQ(dest, own.data());
    EXPECT_EQ(own, page);
}

// A gray page with a colour destination is refused after the line is found: a caller's
// buffer stays the caller's, and nothing of the call is left behind (ASan checks both).
TEST(BookScanCorrection, RefusalKeepsTheCallersBuffer)
{
    const Spread s;
    const Bytes px = MakeSpread(s);
    for (uint32_t processing : {kBSCShadow, kBSCShadow | kBSCDewarp}) {
        uint8_t* mine = static_cast<uint8_t*>(AllocateMemory(nullptr, px.size() * 3, 0));
        uint8_t* dest = mine;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(bscBookScanCorrection(px.data(), 400, 280, kKitGray, kKitRGB, 100, processing, &dest, &w, &h),
                  kKitBadMode);
        EXPECT_EQ(dest, mine);
        FreeMemory(mine);
        dest = nullptr;
        EXPECT_EQ(bscBookScanCorrection(px.data(), 400, 280, kKitGray, kKitRGB, 100, processing, &dest, &w, &h),
                  kKitBadMode);
        EXPECT_EQ(dest, nullptr);
    }
}

// Dewarping that finds no page to hold (a blank page, or one mark too small for a grid of
// cells) gives the shadow-only result.
TEST(BookScanCorrection, DewarpWithoutPageFallsBackToShadowResult)
{
    struct Case {
        bool farText;
        int farMark, dpi;
    } cases[] = {{false, 0, 100}, {false, 0, 200}, {true, 8, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mark " << c.farMark << " dpi " << c.dpi);
        Spread s;
        s.farText = c.farText, s.farMark = c.farMark, s.channels = 3;
        if (c.dpi == 200) s.width = 800, s.height = 560, s.binding = 400.5, s.reach = 30;
        const Bytes px = MakeSpread(s);
        const Result flat = Correct(px, s.width, s.height, kKitRGB, kKitRGB, c.dpi, kBSCShadow);
        const Result both = Correct(px, s.width, s.height, kKitRGB, kKitRGB, c.dpi, kBSCShadow | kBSCDewarp);
        ASSERT_EQ(both.rc, 0);
        EXPECT_EQ(both.width, uint32_t(s.width));
        EXPECT_EQ(both.height, uint32_t(s.height));
        EXPECT_EQ(both.image, flat.image);
        const Result only = Correct(px, s.width, s.height, kKitRGB, kKitGray, c.dpi, kBSCDewarp);
        EXPECT_EQ(only.rc, 0);
        EXPECT_EQ(only.image.size(), size_t(s.width) * s.height);
    }
}

// A long, narrow page read at 120 dpi: the enlarged gain map's positions outgrow 32 bits.
TEST(BookScanCorrection, LongPage)
{
    Spread s;
    s.flat = true, s.width = 160, s.height = 20000, s.binding = 10000.5, s.reach = 18;
    s.nearText = s.farText = false;
    const Bytes px = MakeSpread(s);
    const Result r = Correct(px, s.width, s.height, kKitGray, kKitGray, 120, kBSCShadow);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.image.size(), px.size());
    const size_t last = size_t(s.height - 20) * s.width + 80, nearBinding = size_t(10008) * s.width + 80;
    EXPECT_NEAR(r.image[last], 215, 3);
    EXPECT_LT(px[nearBinding], 190);
    EXPECT_NEAR(r.image[nearBinding], 215, 4);
}

}  // namespace
