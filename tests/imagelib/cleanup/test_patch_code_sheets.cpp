// The patch-code creator: bar and label geometry, the page layouts it draws on, and its
// refusals.
#include <gtest/gtest.h>

#include <set>

#include "imagelib/exports/engine_resets.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/cleanup/patch_sheets.h"

namespace {

bool anyBlack(const DrawnSheet& s, long x0, long x1, long r0, long r1)
{
    for (long r = r0; r < r1; ++r)
        for (long x = x0; x < x1; ++x)
            if (s.black(x, r)) return true;
    return false;
}

}  // namespace

TEST(PatchCodeSheets, Patch1At200DpiHasItsBarsBandAndLabels)
{
    const DrawnSheet s = DrawSheet(-1025, 8, 1700, 2200, 200);
    ASSERT_EQ(s.msg, 0);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.bytesPerLine, 1700);
    // Wide, wide, narrow, narrow from row 145, mirrored from the bottom edge.
    std::set<long> barRows;
    for (auto [from, to] : {std::pair{145, 169}, {183, 207}, {221, 233}, {259, 271}})
        for (long r = from; r <= to; ++r) {
            barRows.insert(r);
            barRows.insert(2199 - r);
        }
    for (long r = 0; r < 2200; ++r) EXPECT_EQ(s.black(1000, r), barRows.count(r) == 1) << "row " << r;
    // The side bars fill rows 345..1854 in the first bar's columns and their mirrors.
    for (long r = 300; r < 1900; ++r) {
        const bool inBand = (r >= 345 && r <= 1854) || barRows.count(r);
        EXPECT_EQ(s.black(150, r), inBand) << "row " << r;
        EXPECT_EQ(s.black(1698 - 150, r), inBand) << "row " << r;
    }
    EXPECT_FALSE(s.black(175, 1000));  // the gap after the first wide bar
    // Labels: "Patch 1" in rows 38..77, the notice in rows 78..117, from column 145.
    EXPECT_TRUE(anyBlack(s, 145, 289, 38, 78));
    EXPECT_TRUE(anyBlack(s, 145, 369, 78, 118));
    EXPECT_FALSE(anyBlack(s, 0, 1700, 0, 38));
    EXPECT_FALSE(anyBlack(s, 0, 145, 0, 145));
    EXPECT_FALSE(anyBlack(s, 0, 1700, 118, 145));
}

TEST(PatchCodeSheets, OnlyPatch10HasASecondDigit)
{
    // Bitmap columns 64..71 of the first label line are output columns 273..288 at 200 dpi.
    EXPECT_TRUE(anyBlack(DrawSheet(-1034, 8, 800, 800, 200), 273, 289, 38, 78));
    EXPECT_FALSE(anyBlack(DrawSheet(-1033, 8, 800, 800, 200), 273, 289, 38, 78));
    EXPECT_TRUE(anyBlack(DrawSheet(-1033, 8, 800, 800, 200), 257, 273, 38, 78));
}

TEST(PatchCodeSheets, OneBitRowsKeepTheBitsPastTheirLastPixel)
{
    const DrawnSheet s = DrawSheet(-1027, 1, 1001, 800, 200, -1, 0, 0x00);
    ASSERT_EQ(s.status, 0);
    for (long r = 0; r < 800; ++r) ASSERT_EQ(s.pixels[size_t(r * 126 + 125)], 0x80) << "row " << r;
}

TEST(PatchCodeSheets, PaddedColourKeepsItsFourthByteClear)
{
    for (long sequence : {2, 5}) {
        const DrawnSheet s = DrawSheet(-1031, 32, 700, 700, 200, -1, sequence, 0x77);
        ASSERT_EQ(s.status, 0);
        const size_t fourth = sequence == 2 ? 3 : 0;
        for (size_t p = 0; p < s.pixels.size(); p += 4) ASSERT_EQ(s.pixels[p + fourth], 0) << p;
        EXPECT_TRUE(s.black(300, 150));
        EXPECT_FALSE(s.black(300, 300));
    }
    // Colour without a byte of its own keeps white paper white.
    const DrawnSheet rgbx = DrawSheet(-1031, 32, 700, 700, 200, -1, 1);
    EXPECT_EQ(rgbx.pixels[4 * 350 * 700 + 0], 0xFF);
}

TEST(PatchCodeSheets, RefusalsAndTooSmallPages)
{
    struct Case {
        long type, bits, width, height, res, sequence, msg, status;
    } cases[] = {
        {-1025, 8, 689, 800, 200, 0, 0, -1024},     // 3.45 inches less one pixel
        {-1025, 8, 800, 689, 200, 0, 0, -1024},
        {-1025, 8, 690, 690, 0, 0, 0, 0},           // no resolution: 200 dpi
        {-1025, 8, 690, 690, 49, 0, -4002, -1014},
        {-1024, 8, 800, 800, 200, 0, -4003, -1007},
        {-1035, 8, 800, 800, 200, 0, -4003, -1007},
        {-1025, 16, 800, 800, 200, 0, -4002, -1006},
        {-1025, 24, 800, 800, 200, 6, -4002, -1006},
        {-1025, 8, 0, 800, 200, 0, -4003, -1007},
    };
    for (const Case& c : cases) {
        const DrawnSheet s = DrawSheet(c.type, c.bits, c.width, c.height, c.res, -1, c.sequence, 0x55);
        EXPECT_EQ(s.msg, c.msg) << c.type << " " << c.width << "x" << c.height << " @" << c.res;
        EXPECT_EQ(s.status, c.status) << c.type << " " << c.width << "x" << c.height << " @" << c.res;
        if (c.status != 0) {  // a refused or too small page is not drawn
            for (uint8_t b : s.pixels) ASSERT_EQ(b, 0x55);
        }
    }
}

TEST(PatchCodeSheets, MissingPointersAndTheSheetItAllocates)
{
    long bytesPerLine = -1, status = 1;
    EXPECT_EQ(pcrPatchCodeCreator(-1025, nullptr, &bytesPerLine, 8, 0, 800, 800, 200, 200, &status), -4003);
    EXPECT_EQ(status, -1013);
    uint8_t* sheet = nullptr;
    EXPECT_EQ(pcrPatchCodeCreator(-1025, &sheet, &bytesPerLine, 8, 0, 800, 800, 200, 200, nullptr), -4003);
    EXPECT_EQ(sheet, nullptr);
    // A refused sheet that the creator allocated is released again.
    EXPECT_EQ(pcrPatchCodeCreator(-1025, &sheet, &bytesPerLine, 8, 0, 800, 800, 20, 200, &status), -4002);
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(pcrPatchCodeCreator(-1026, &sheet, &bytesPerLine, 1, 0, 800, 800, 200, 200, &status), 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(bytesPerLine, 100);
    FreeMemory(sheet);
}

TEST(PatchCodeSheets, TheEngineResetsClearTheBusyFlag)
{
    pcrAcquire();
    ResetEngineStates();
    EXPECT_EQ(pcrBusyFlag, 0);
}
