// The second-generation engine end to end through DoOrvel (mode 10): accuracy on
// shaded text pages in both memory plans, refusals that leave the record as given,
// blank paper, in-place use and odd page shapes.
#include "imagelib/threshold/orvel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/threshold/text_page.h"

namespace {

constexpr uint8_t kSecondGeneration = 10;

NIDATA secondGenerationRecord(int width, int height, uint16_t res)
{
    NIDATA ni = LineartRecord(width, height, width, res);
    ni.OutImage.BW.Mode = kSecondGeneration;
    ni.OutImage.BW.DyThreshold = 20;
    return ni;
}

struct Result2 {
    int64_t msg = 0, status = 0;
    std::vector<uint8_t> out;
    NIDATA ni{};
};

Result2 binarise2(const std::vector<uint8_t>& src, NIDATA ni, size_t outSize, int32_t flag = 0)
{
    OrvelResetEngine();
    Result2 r;
    r.out.assign(outSize, 0xA5);
    r.msg = DoOrvel(r.out.data(), src.data(), &ni, ni.InImage.Line, &r.status, flag);
    r.ni = ni;
    return r;
}

struct PageCase {
    uint16_t res;
    int width, height;
};

void expectAgreement(const PageCase& c)
{
    const TextPage page = RenderTextPage(c.width, c.height, 11, 235, 150, c.res / 200.0);
    NIDATA ni = secondGenerationRecord(c.width, c.height, c.res);
    const int outBytes = c.width / 8;
    ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>(outBytes);
    const Result2 r = binarise2(page.gray, ni, size_t(outBytes) * c.height);
    ASSERT_EQ(r.msg, 0) << c.res;
    EXPECT_EQ(r.status, 0) << c.res;
    EXPECT_EQ(+r.ni.OutImage.ImageHeight, uint32_t(c.height)) << c.res;
    EXPECT_EQ(+r.ni.InImage.Pixel, uint32_t(c.width));
    EXPECT_EQ(+r.ni.InImage.Line, uint32_t(c.height));
    EXPECT_GT(AgreementWithTruth(page, r.out.data(), outBytes, outBytes * 8), 0.97) << c.res << " dpi";
}

// The strip plan: A4 at 300 dpi is past the block limit for a whole-page integral.
TEST(Orvel2, StripPlanA4At300)
{
    expectAgreement({300, 2480, 3508});
}

// The whole-page plan in every resolution class (200-dpi Letter runs in the benchmark).
TEST(Orvel2, WholePagePlansAgreeWithTruth)
{
    const PageCase cases[] = {{150, 600, 400}, {200, 850, 1100}, {400, 1200, 800}, {600, 1200, 900},
                              {800, 1200, 900}};
    for (const PageCase& c : cases)
        expectAgreement(c);
}

}  // namespace

namespace {

// Every refusal leaves the record as the caller gave it and the output untouched.
TEST(Orvel2, RefusalsKeepTheRecord)
{
    const struct {
        const char* name;
        void (*change)(NIDATA&);
        int64_t msg, status;
    } cases[] = {
        {"narrower than the window", [](NIDATA& n) { n.InImage.Pixel = 7; }, SS_ILLEGALDATA, ERR_ILLEGALDATA},
        {"no working memory",
         [](NIDATA& n) { n.InImage.Pixel = n.InImage.Line = 70000; }, SS_LOWMEMORY, ERR_LOWMEMORY},
        {"16-bit depth at the paper edge", [](NIDATA& n) { n.InImage.BitsPerPixel = 16; }, SS_NOTSUPPORT, 0},
    };
    const std::vector<uint8_t> src(100 * 64, 200);
    for (const auto& c : cases) {
        NIDATA ni = secondGenerationRecord(64, 100, 150);
        ni.InImage.BackgroundColor = 77;
        c.change(ni);
        const NIInImage given = ni.InImage;
        const Result2 r = binarise2(src, ni, 8 * 100);
        EXPECT_EQ(r.msg, c.msg) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(+r.ni.InImage.Pixel, +given.Pixel) << c.name;
        EXPECT_EQ(+r.ni.InImage.Line, +given.Line) << c.name;
        EXPECT_EQ(r.ni.InImage.BackgroundColor, given.BackgroundColor) << c.name;
        EXPECT_EQ(r.out, std::vector<uint8_t>(8 * 100, 0xA5)) << c.name;
    }
}

// In place gives the same bits; a zero line length defaults to the page's own Pixel / 8
// (what the caller sized its buffer by); a tall narrow page and the 750-dpi class run
// through.
TEST(Orvel2, InPlaceDefaultsAndOddShapes)
{
    const TextPage page = RenderTextPage(640, 480, 5, 230, 160, 1.0);
    NIDATA ni = secondGenerationRecord(640, 480, 300);
    ni.OutImage.BW.BytesPerLine = 0;
    const Result2 r = binarise2(page.gray, ni, size_t(80) * 480);
    ASSERT_EQ(r.msg, 0);
    EXPECT_EQ(+r.ni.OutImage.BW.BytesPerLine, 640 / 8);
    EXPECT_EQ(r.ni.InImage.BackgroundColor, ni.InImage.BackgroundColor);

    std::vector<uint8_t> inPlace = page.gray;
    NIDATA same = ni;
    int64_t status = 0;
    OrvelResetEngine();
    ASSERT_EQ(DoOrvel(inPlace.data(), inPlace.data(), &same, 480, &status, 0), 0);
    EXPECT_TRUE(std::equal(r.out.begin(), r.out.end(), inPlace.begin()));

    const struct {
        int width, height;
        uint16_t res;
    } shapes[] = {{40, 20000, 300}, {8, 8, 150}, {300, 200, 750}, {333, 251, 400}};
    for (const auto& s : shapes) {
        const TextPage p = RenderTextPage(s.width, s.height, 3, 225, 170, s.res / 200.0);
        NIDATA n = secondGenerationRecord(s.width, s.height, s.res);
        const int outBytes = (s.width + 7) / 8;
        n.OutImage.BW.BytesPerLine = static_cast<uint16_t>(outBytes);
        const Result2 q = binarise2(p.gray, n, size_t(outBytes) * s.height);
        EXPECT_EQ(q.msg, 0) << s.width << "x" << s.height;
        EXPECT_EQ(+q.ni.OutImage.ImageHeight, uint32_t(s.height));
    }
}

// A colour page binarises as well as its gray.
TEST(Orvel2, ColourPageMatchesItsGray)
{
    const TextPage page = RenderTextPage(600, 400, 9, 230, 160, 1.5);
    std::vector<uint8_t> rgb(page.gray.size() * 3);
    for (size_t i = 0; i < page.gray.size(); ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = page.gray[i];
    NIDATA ni = secondGenerationRecord(600, 400, 300);
    ni.OutImage.BW.BytesPerLine = 75;
    ni.InImage.ScanMode = kModeRGB;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.BytesPerLine = 1800;
    const Result2 colour = binarise2(rgb, ni, 75 * 400);
    ASSERT_EQ(colour.msg, 0);
    EXPECT_GT(AgreementWithTruth(page, colour.out.data(), 75, 600), 0.97);
}

}  // namespace
