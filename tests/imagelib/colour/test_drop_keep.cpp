// Colour drop and keep: the hue window, channel copies of the primaries, the
// background-level table, row layouts and the record after the entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/colour/drop_keep.h"
#include "imagelib/colour/drop_keep_rules.h"

namespace {

// Checks colour drop and keep from the hue test up to the entry points that also binarise.
// ColourRecord describes a page with tightly packed rows, ChooseGray adds a chosen colour, and the
// tests pass the record with a few pixels to DropOutGray or KeepOnGray. Everything not set here is
// zero, and some tests depend on that. The last test follows the record through DoAdvColorDrop,
// which must hand it back restored.
NIDATA ColourRecord(uint32_t w, uint32_t h, uint8_t bits = 24, uint8_t mode = 4)
{
    NIDATA ni{};
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = w * bits / 8;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.ImageHeight = h;
    return ni;
}

// Filter 4 makes the R, G and B drop values count. The background level has to be set as well,
// since a level of 0 turns the output white for filters 0 to 3.
void ChooseGray(NIDATA& ni, uint8_t r, uint8_t g, uint8_t b, uint8_t tolerance)
{
    ni.OutImage.Gray.ColorFilter = 4;
    ni.OutImage.Gray.RDropValue = r, ni.OutImage.Gray.GDropValue = g, ni.OutImage.Gray.BDropValue = b;
    ni.OutImage.Gray.DropTolerance = tolerance;
    ni.OutImage.Gray.BackgroundLevel = 255;
    ni.OutImage.Gray.BackgroundColor = 255;
}

TEST(ColourChoice, HueWindowWrapsBelowTheTolerance)
{
    // Hue 10 with tolerance 20: the window is 350..390 and hues below 20 count one turn up.
    const ColourChoice c(4, 0, 255, 43, 0, 20);
    // 60 * 43 / 255 is 10.1, cut to 10. Hue 5 is below 20, counts as 365 and is inside 350..390;
    // hue 25 is not below 20, stays 25 and is outside.
    ASSERT_EQ(c.chosen.h, 10);
    const struct { int hue; bool in; } cases[] = {{355, true}, {5, true}, {350, true}, {345, false}, {25, false}, {180, false}};
    for (const auto& k : cases) EXPECT_EQ(c.InWindow(k.hue), k.in) << k.hue;
    // 60 * 21 / 255 is 4.94, and the expected 356 is 360 - 4: the fraction is dropped before the
    // full turn is added. Black has no hue, so only its value is checked.
    EXPECT_EQ(RgbToHsv(255, 0, 21).h, 356);
    EXPECT_EQ(RgbToHsv(0, 0, 0).v, 0);
}

TEST(DropOutGray, FullPrimaryWithoutToleranceCopiesItsChannel)
{
    const std::vector<uint8_t> px = {10, 20, 30, 200, 100, 50, 255, 255, 255, 0, 90, 180};
    const struct { uint8_t r, g, b; int channel; } cases[] = {{255, 0, 0, 0}, {0, 255, 0, 1}, {0, 0, 255, 2}};
    for (const auto& k : cases) {
        NIDATA ni = ColourRecord(4, 1);
        // A tolerance of 0 with a pure primary takes the copying path: for red the output is 10,
        // 200, 255, 0, without any weighting of the channels.
        ChooseGray(ni, k.r, k.g, k.b, 0);
        uint8_t out[4];
        ASSERT_EQ(DropOutGray(px.data(), out, &ni), 0);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out[x], px[x * 3 + k.channel]) << k.channel;
    }
}

TEST(DropOutGray, ChosenColourBecomesBackgroundAndKeepIsTheOpposite)
{
    // red, blue, dark gray, green
    const std::vector<uint8_t> px = {220, 30, 30, 30, 30, 220, 40, 40, 40, 30, 220, 30};
    NIDATA ni = ColourRecord(4, 1);
    ChooseGray(ni, 255, 0, 0, 20);
    // The four pixels reduce to grays of 87, 49, 40 and 144, so a 77 in the output can only be the
    // background colour.
    ni.OutImage.Gray.BackgroundColor = 77;
    uint8_t drop[4], keep[4];
    ASSERT_EQ(DropOutGray(px.data(), drop, &ni), 0);
    ASSERT_EQ(KeepOnGray(px.data(), keep, &ni), 0);
    EXPECT_EQ(drop[0], 77);
    // Gray is (3 R + 6 G + B) / 10 in whole numbers: the blue pixel gives 490 / 10 = 49, and the
    // red one below 870 / 10 = 87.
    EXPECT_EQ(drop[1], (3 * 30 + 6 * 30 + 220) / 10);
    EXPECT_EQ(keep[0], (3 * 220 + 6 * 30 + 30) / 10);
    EXPECT_EQ(keep[1], 77);
    EXPECT_EQ(keep[2], 40);  // dark text stays
    EXPECT_EQ(keep[3], 77);
}

TEST(DropOutGray, BackgroundLevelZeroWhitensFiltersZeroToThree)
{
    const std::vector<uint8_t> px = {0, 0, 0, 90, 10, 10, 10, 90, 10, 200, 100, 0};
    for (uint8_t filter = 0; filter <= 3; ++filter) {
        // BackgroundLevel is left at the record's zero on purpose; that alone has to whiten every
        // pixel, black included, whichever of the four filters is set.
        NIDATA ni = ColourRecord(4, 1);
        ni.OutImage.Gray.ColorFilter = filter;
        uint8_t out[4];
        ASSERT_EQ(DropOutGray(px.data(), out, &ni), 0);
        for (uint8_t v : out) EXPECT_EQ(v, 255) << int(filter);
    }
}

TEST(DropOutGray, RowLayouts)
{
    // Two rows of two 4-byte pixels; the spare byte leads with ScanMode bit 4.
    const std::vector<uint8_t> lead = {9, 10, 20, 30, 9, 40, 50, 60, 9, 70, 80, 90, 9, 1, 2, 3};
    const std::vector<uint8_t> trail = {10, 20, 30, 9, 40, 50, 60, 9, 70, 80, 90, 9, 1, 2, 3, 9};
    const std::vector<uint8_t> tight = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3};
    NIDATA ni = ColourRecord(2, 2);
    // Pure green without tolerance copies the green byte, so an offset that is wrong by one byte
    // shows up at once as a neighbouring channel or the spare 9.
    ChooseGray(ni, 0, 255, 0, 0);
    std::vector<uint8_t> want(4), out(4);
    ASSERT_EQ(DropOutGray(tight.data(), want.data(), &ni), 0);
    EXPECT_EQ(want, (std::vector<uint8_t>{20, 50, 80, 2}));
    NIDATA wide = ColourRecord(2, 2, 32, 16);
    ChooseGray(wide, 0, 255, 0, 0);
    ASSERT_EQ(DropOutGray(lead.data(), out.data(), &wide), 0);
    EXPECT_EQ(out, want);
    // Only the scan mode changes. Both layouts have rows of 8 bytes, so the record otherwise fits
    // the page with trailing spare bytes too.
    wide.InImage.ScanMode = 8;
    ASSERT_EQ(DropOutGray(trail.data(), out.data(), &wide), 0);
    EXPECT_EQ(out, want);
    // A source row of one pixel is filled to two with white.
    ni.InImage.BytesPerLine = 3;
    ASSERT_EQ(DropOutGray(tight.data(), out.data(), &ni), 0);
    // With rows of 3 bytes the second one starts at byte 3, so the greens are 20 and 50, each
    // followed by one white pixel.
    EXPECT_EQ(out, (std::vector<uint8_t>{20, 255, 50, 255}));
}

// The record comes back as it went in, apart from the fields the binarisation reports.
TEST(DoAdvColorDrop, RestoresTheRecordAndReportsBinarisationFailure)
{
    const uint32_t w = 64, h = 64;
    std::vector<uint8_t> page(w * h * 3, 250);
    for (uint32_t i = 0; i < w * h / 4; ++i) page[i * 3] = page[i * 3 + 1] = page[i * 3 + 2] = 0;
    for (uint8_t outMode : {1, 2}) {
        NIDATA ni = ColourRecord(w, h);
        ni.OutImage.OutMode = outMode;
        ni.OutImage.BW.Mode = 1;
        ni.OutImage.BW.AdvDrop = 1;
        ni.OutImage.BW.ColorFilter = 1;
        ni.OutImage.BW.BytesPerLine = w / 8;
        ni.OutImage.BW.DyThreshold = 5;
        ni.OutImage.Gray.ColorFilter = 3;
        ni.OutImage.Gray.BackgroundLevel = 200;
        ni.OutImage.Gray.RDropValue = 17;
        ni.InImage.BackgroundColor = 255;
        // The fields above hold values other than zero, so a field that came back cleared instead
        // of restored would differ from this copy.
        const NIDATA before = ni;
        std::vector<uint8_t> out(w * h, 0x33);
        int64_t status = 5;
        ASSERT_EQ(DoAdvColorDrop(page.data(), out.data(), &ni, &status), 0) << int(outMode);
        EXPECT_EQ(status, 0);
        NIDATA after = ni;
        // These three fields may be changed by the call. They are set back first so that the byte
        // comparison covers the rest of the record.
        after.OutImage.ImageWidth = before.OutImage.ImageWidth;
        after.OutImage.ImageHeight = before.OutImage.ImageHeight;
        after.InImage.BackgroundColor = before.InImage.BackgroundColor;
        EXPECT_EQ(std::memcmp(&after, &before, sizeof(NIDATA)), 0) << int(outMode);
    }
    NIDATA ni = ColourRecord(w, h);
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.InImage.Pixel = 0;  // the binarisation refuses an empty page
    std::vector<uint8_t> out(16);
    int64_t status = 5;
    // A failed binarisation shows only in the return value, and status is reset from 5 to 0. The
    // null destination below is reported in both places.
    EXPECT_EQ(DoAdvColorDrop(page.data(), out.data(), &ni, &status), -4003);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(DoAdvColorKeep(page.data(), nullptr, &ni, &status), -4001);
    EXPECT_EQ(status, -4001);
}

}  // namespace
