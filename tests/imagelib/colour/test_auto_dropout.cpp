// The automatic colour dropout: sensitivities and the analysis size, the caller's colour
// list, the channel-only gray, the background-level stretch and red forms dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagelib/colour/auto_dropout.h"
#include "imagelib/colour/auto_dropout_run.h"
#include "imagelib/services/allocator.h"

namespace {

// Runs the automatic colour dropout on synthetic 400 by 400 pages and checks that the unwanted
// colour turns to paper while dark writing survives. Record describes a page and picks the output
// by OutMode, 1 for one bit per pixel and 2 for gray, and RedForm paints the form that several
// tests share. A test passes pixels, record and a null output pointer to AutoColorDropout, reads
// the block that comes back and releases it with FreeMemory. The helper steps, such as the gray
// conversion and the merging of two gray images, are also called directly with values worked out
// by hand.
constexpr int kW = 400, kH = 400;

// Any scan mode but kModeRGB is set up as four bytes per pixel; a test with 8-bit pages must
// change the mode and the bit depth itself.
NIDATA Record(uint8_t outMode, uint8_t scanMode = kModeRGB)
{
    NIDATA ni{};
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = scanMode == kModeRGB ? 24 : 32;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = kW;
    ni.InImage.Line = kH;
    ni.InImage.BytesPerLine = kW * (scanMode == kModeRGB ? 3 : 4);
    ni.InImage.XRes = ni.InImage.YRes = 100;
    ni.OutImage.OutMode = outMode;
    return ni;
}

// Paper about 240 with black writing and red form rules. The paper has a little noise,
// as scans do: the background estimate takes a flat level of one exact value for a spike.
std::vector<uint8_t> RedForm()
{
    // Paper runs from 238 to 242. Rules fill rows 0 to 2 of each 40-row band and writing rows 15
    // to 24, so they never overlap. First-channel values of 220 and 20 therefore identify rule and
    // writing pixels, which RedFormEveryWay relies on when it counts them.
    std::vector<uint8_t> p(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* px = &p[(size_t(y) * kW + x) * 3];
            px[0] = px[1] = px[2] = uint8_t(238 + (x * 7 + y * 3) % 5);
            if (y % 40 < 3 && x > 20 && x < kW - 20) px[0] = 220, px[1] = 40, px[2] = 40;
            if (y % 40 >= 15 && y % 40 < 25 && x % 30 < 6 && x > 40 && x < kW - 40) px[0] = px[1] = px[2] = 20;
        }
    return p;
}

TEST(AutoDropout, SensitivitiesAndAnalysisSize)
{
    EXPECT_EQ(DropSensitivity(20), 15);
    EXPECT_EQ(DropSensitivity(0), 0);
    EXPECT_EQ(DropSensitivity(12), 11);
    EXPECT_EQ(DropAnalysisFactor(2480, 3508), 8);
    EXPECT_EQ(DropAnalysisFactor(250, 400), 1);
    EXPECT_EQ(DropAnalysisFactor(6400, 8000), 10);

    // A DropThreshold of 25 is stored back as 20 with the dynamic level 1.
    const std::vector<uint8_t> page = RedForm();
    NIDATA ni = Record(1);
    ni.OutImage.BW.DropThreshold = 25;
    uint8_t* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 1, 2, nullptr, &out, &ni, &status), 0);
    EXPECT_EQ(ni.OutImage.BW.DropThreshold, 20);
    EXPECT_EQ(ni.OutImage.BW.DyThreshold, 1);
    EXPECT_EQ(ni.OutImage.BW.BWThreshold, 128);
    FreeMemory(out);

    uint8_t given = 7;
    uint8_t* mine = &given;
    // The threshold is cleared so that the 128 checked below can only come from this call: the
    // default is filled in even though mode 6 is refused. The caller's pointer and its byte must
    // not be replaced on that path.
    ni.OutImage.BW.BWThreshold = 0;
    EXPECT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 6, 2, nullptr, &mine, &ni, &status), -4002);
    EXPECT_EQ(mine, &given);
    EXPECT_EQ(ni.OutImage.BW.BWThreshold, 128);
}

TEST(AutoDropout, MaxGray)
{
    // The larger value wins, and anything above 244 becomes full white: 245 with 10 gives 255,
    // while 244 with 3 stays 244.
    const uint8_t a[3] = {245, 200, 244}, b[3] = {10, 100, 3};
    uint8_t o[3];
    uint8_t* out = o;
    AutoColorDropout_MaxGray(a, 3, 1, b, &out);
    EXPECT_EQ(o[0], 255);
    EXPECT_EQ(o[1], 200);
    EXPECT_EQ(o[2], 244);

    // Every pair of values, also written over the first image.
    std::vector<uint8_t> first(65536), second(65536), combined(65536);
    // The low byte of the index goes to the first image and the high byte to the second, so 256 *
    // 256 pixels cover each pair once. Index 2805 (0x0AF5) pairs 245 with 10 and must give 255.
    for (int i = 0; i < 65536; ++i) first[size_t(i)] = uint8_t(i), second[size_t(i)] = uint8_t(i >> 8);
    uint8_t* to = combined.data();
    AutoColorDropout_MaxGray(first.data(), 256, 256, second.data(), &to);
    for (int i = 0; i < 65536; ++i) {
        const uint8_t x = uint8_t(i), y = uint8_t(i >> 8);
        ASSERT_EQ(combined[size_t(i)], x > 244 || y > 244 ? 255 : std::max(x, y)) << int(x) << "," << int(y);
    }
    // The result just verified serves as the reference here. This run destroys the first image, so
    // it has to come last.
    to = first.data();
    AutoColorDropout_MaxGray(first.data(), 256, 256, second.data(), &to);
    EXPECT_EQ(first, combined);
}

TEST(AutoDropout, ListedColours)
{
    const std::vector<uint8_t> page = RedForm();
    // Exactly 18 bytes: five colours and the terminator are read, never more.
    const std::vector<uint8_t> five = {220, 40, 40, 200, 30, 30, 230, 60, 50, 180, 20, 20, 210, 50, 45, 255, 255, 255};
    // A list is made of RGB triples closed by 255, 255, 255. Here a sixth colour sits where the
    // terminator must be, so the call has to refuse with -4003 without looking for an end beyond
    // the 18 bytes.
    const std::vector<uint8_t> six = {220, 40, 40, 200, 30, 30, 230, 60, 50, 180, 20, 20, 210, 50, 45, 190, 30, 30};
    NIDATA ni = Record(2);
    uint8_t* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 4, 0, five.data(), &out, &ni, &status), 0);
    ASSERT_NE(out, nullptr);
    // The red rules are gone, the writing stays dark.
    EXPECT_GT(out[size_t(1) * kW + 200], 200);
    // Row 20, column 62 lies on a writing stroke, since 62 % 30 = 2 is within its six columns.
    EXPECT_LT(out[size_t(20) * kW + 62], 100);
    FreeMemory(out);
    // The freed address must not go into the next call, where null asks for a new output block.
    out = nullptr;
    // One red colour alone, red with green in two passes combined, and red with a magenta
    // whose C2 is 0 (its C1/C2 ratio is 9999, not a division by zero).
    for (const std::vector<uint8_t>& list : {std::vector<uint8_t>{220, 40, 40, 255, 255, 255},
                                             std::vector<uint8_t>{220, 40, 40, 40, 160, 60, 255, 255, 255},
                                             std::vector<uint8_t>{220, 40, 40, 255, 0, 255, 255, 255, 255}}) {
        ASSERT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 4, 0, list.data(), &out, &ni, &status), 0);
        EXPECT_GT(out[size_t(1) * kW + 200], 200) << list.size();
        EXPECT_LT(out[size_t(20) * kW + 62], 100) << list.size();
        FreeMemory(out);
        out = nullptr;
    }
    out = nullptr;
    EXPECT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 4, 0, six.data(), &out, &ni, &status), -4003);
    EXPECT_EQ(out, nullptr);  // the output allocated for the call went back
    // The height argument of 0 is refused although the record still says 400 lines.
    EXPECT_EQ(AutoColorDropout(page.data(), kW, 0, 100, 4, 0, five.data(), &out, &ni, &status), -4007);
    EXPECT_EQ(out, nullptr);
}

TEST(AutoDropout, BackgroundLevelStretch)
{
    // Gray paper at 240 (T = 220) with patches at 230, 110 and 0; an empty list leaves
    // nothing to drop.
    std::vector<uint8_t> page(size_t(kW) * kH * 3, 240);
    // The expected values lie on 1 + v * 254 / 220, cut off at 255: level 110 gives 1 + 127 = 128,
    // level 0 gives 1, and 220 already reaches 255. The four patches cover only 4 % of the page,
    // so 240 remains its dominant level.
    const struct {
        int x0;
        uint8_t level, expected;
    } patches[] = {{0, 230, 255}, {100, 220, 255}, {200, 110, 128}, {300, 0, 1}};
    for (const auto& p : patches)
        for (int y = 0; y < 40; ++y)
            for (int x = p.x0; x < p.x0 + 40; ++x)
                for (int k = 0; k < 3; ++k) page[(size_t(y) * kW + x) * 3 + k] = p.level;
    // The terminator stands first, so the list holds no colours and only the stretch alters the
    // page.
    const uint8_t empty[3] = {255, 255, 255};
    NIDATA ni = Record(2);
    uint8_t* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 4, 0, empty, &out, &ni, &status), 0);
    for (const auto& p : patches) EXPECT_EQ(out[size_t(20) * kW + p.x0 + 20], p.expected) << int(p.level);
    EXPECT_EQ(out[size_t(300) * kW + 200], 255);
    FreeMemory(out);

    // A failed binarisation of the stretched page is the call's failure, and the output
    // allocated for it goes back.
    NIDATA bw = Record(1);
    bw.InImage.Line = 0;  // the binarisation refuses an empty page
    out = nullptr;
    EXPECT_LT(AutoColorDropout(page.data(), kW, kH, 100, 4, 0, empty, &out, &bw, &status), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(AutoDropout, ChannelOnlyReadsFourBytePixels)
{
    // XRGB: the spare byte leads; the green channel comes out.
    std::vector<uint8_t> page(size_t(kW) * kH * 4);
    // The four bytes all differ, so a wrong channel or a three-byte step shows up as a value other
    // than 77.
    for (size_t i = 0; i < page.size(); i += 4) page[i] = 9, page[i + 1] = 200, page[i + 2] = 77, page[i + 3] = 30;
    NIDATA ni = Record(2, kModePadRGB);
    ni.OutImage.Gray.AdvDrop = 0x45;
    ni.OutImage.Gray.ColorFilter = 2;
    uint8_t* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 2, 0, nullptr, &out, &ni, &status), 0);
    EXPECT_EQ(out[0], 77);
    EXPECT_EQ(out[size_t(kW) * kH - 1], 77);
    EXPECT_EQ(ni.OutImage.OutMode, 2);
    FreeMemory(out);
}

// One conversion case: the page layout, the channel filter, the weights used when the filter is 0,
// and the gray level that must result.
struct Color2GrayCase {
    const char* name;
    uint8_t scanMode, bits, filter;
    int32_t wR, wG, wB;
    uint8_t expected;  // of the pixel 10, 200, 77 (after a spare 9 in 4-byte pixels)
};

class AutoDropoutColor2Gray : public ::testing::TestWithParam<Color2GrayCase> {};

TEST_P(AutoDropoutColor2Gray, PicksTheFilterChannelAndSizesTheOutput)
{
    const Color2GrayCase& c = GetParam();
    // The bit depth is tested first: an 8-bit page has one byte per pixel whatever its scan mode
    // says.
    const int bytes = c.bits == 8 ? 1 : c.scanMode == kModeRGB ? 3 : 4;
    std::vector<uint8_t> page(size_t(4) * 3 * bytes);
    for (size_t i = 0; i < page.size(); i += bytes) {
        if (bytes == 1) page[i] = 123;
        else if (c.scanMode == kModePadRGB) page[i] = 9, page[i + 1] = 10, page[i + 2] = 200, page[i + 3] = 77;
        else page[i] = 10, page[i + 1] = 200, page[i + 2] = 77;
    }
    NIDATA ni{};
    ni.InImage.ScanMode = c.scanMode, ni.InImage.BitsPerPixel = c.bits;
    ni.InImage.Pixel = 4, ni.InImage.Line = 3;
    ni.OutImage.Gray.ColorFilter = c.filter;
    // 0xEE is not among the expected levels, so a first or last pixel that was never written
    // fails.
    std::vector<uint8_t> gray(12, 0xEE);
    EXPECT_EQ(AutoColorDropout_Color2Gray(gray.data(), page.data(), c.wR, c.wG, c.wB, &ni), 0);
    EXPECT_EQ(gray.front(), c.expected);
    EXPECT_EQ(gray.back(), c.expected);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), 4u);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), 3u);
    // Without a destination only the size is reported.
    ni.OutImage.ImageWidth = 0;
    EXPECT_EQ(AutoColorDropout_Color2Gray(nullptr, page.data(), c.wR, c.wG, c.wB, &ni), 0);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), 4u);
}

// A filter other than 0 overrides the weights: green gives 200 though the weights name red.
// Without a filter, weights 1, 1, 0 give (10 + 200) / 2 = 105. With all weights 0 there is no sum
// to divide by, and luminance gives 130, well above the plain average of 95 because green weighs
// heavily.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoDropoutColor2Gray,
    ::testing::Values(Color2GrayCase{"RedFilter", kModeRGB, 24, 1, 1, 0, 0, 10},
                      Color2GrayCase{"GreenFilterIgnoresWeights", kModeRGB, 24, 2, 1, 0, 0, 200},
                      Color2GrayCase{"BlueFilter", kModeRGB, 24, 3, 0, 0, 1, 77},
                      Color2GrayCase{"OtherFilterTakesTheFirstChannel", kModeRGB, 24, 5, 0, 0, 1, 10},
                      Color2GrayCase{"FourBytePixelsPastTheSpareByte", kModePadRGB, 32, 3, 0, 0, 1, 77},
                      Color2GrayCase{"NoFilterWeightsTheChannels", kModeRGB, 24, 0, 1, 1, 0, 105},
                      Color2GrayCase{"NoFilterNoWeightsLuminance", kModeRGB, 24, 0, 0, 0, 0, 130},
                      Color2GrayCase{"EightBitCopied", 2, 8, 2, 0, 1, 0, 123}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoDropout, ChannelOnlyCopiesAGrayPage)
{
    std::vector<uint8_t> page(size_t(kW) * kH, 140);
    NIDATA ni = Record(2);
    // An 8-bit page has no channels to choose from, so the red filter set below must not matter
    // and the samples pass through unchanged.
    ni.InImage.ScanMode = 2, ni.InImage.BitsPerPixel = 8;
    ni.OutImage.Gray.AdvDrop = 0x45;
    ni.OutImage.Gray.ColorFilter = 1;
    uint8_t* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(AutoColorDropout(page.data(), kW, kH, 100, 2, 0, nullptr, &out, &ni, &status), 0);
    EXPECT_EQ(out[0], 140) << "the gray page itself, not a blank one";
    EXPECT_EQ(out[size_t(kW) * kH - 1], 140);
    FreeMemory(out);
}

TEST(AutoDropout, RedFormEveryWay)
{
    const std::vector<uint8_t> page = RedForm();
    const struct {
        int mode, speed;
    } runs[] = {{1, 2}, {1, 0}, {5, 2}, {5, 0}};
    for (const auto& r : runs) {
        NIDATA ni = Record(1);
        ni.OutImage.BW.DropThreshold = 10;
        uint8_t* out = nullptr;
        int64_t status = 0;
        ASSERT_EQ(AutoColorDropout(page.data(), kW, kH, 100, r.mode, r.speed, nullptr, &out, &ni, &status), 0)
            << r.mode << "/" << r.speed;
        const int stride = kW / 8;
        // Rows are packed eight pixels to a byte, leftmost pixel in the highest bit, and a clear
        // bit is black. Pixel (62, 20) is in byte 20 * 50 + 7 = 1007 and is read by shifting right
        // by 7 - 6 = 1.
        const auto black = [&](int x, int y) { return !((out[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1); };
        int ruleBlack = 0, inkBlack = 0, ink = 0, rule = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* px = &page[(size_t(y) * kW + x) * 3];
                // Pixels are classed by the input page, not by the output, so a rule pixel counts
                // as a rule whether or not it was dropped.
                if (px[0] == 220) ++rule, ruleBlack += black(x, y);
                if (px[0] == 20) ++ink, inkBlack += black(x, y);
            }
        // The form has 30 rule rows of 359 pixels, 10770 in all, so fewer than 538 may stay black.
        // Of the 6000 writing pixels more than 5400 must stay black. Both limits are needed, since
        // an all-white page would pass the first and an all-black page the second.
        EXPECT_LT(ruleBlack, rule / 20) << r.mode << "/" << r.speed;
        EXPECT_GT(inkBlack, ink * 9 / 10) << r.mode << "/" << r.speed;
        FreeMemory(out);
    }
}

}  // namespace
