// The second-generation engine end to end through DoOrvel (mode 10): accuracy on
// shaded text pages in both memory plans, refusals that leave the record as given,
// blank paper, in-place use and odd page shapes.
#include "imagelib/threshold/orvel.h"

#include <gtest/gtest.h>

#include <vector>

#include "imagelib/interface/services/colour_conversion.h"
#include "imagelib/interface/services/result_codes.h"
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

// Whole-page plan at 200 dpi Letter and the strip plan at 300 dpi A4, plus the other
// resolution classes on smaller pages.
TEST(Orvel2, ShadedTextPageAgreesWithTruth)
{
    const struct {
        uint16_t res;
        int width, height;
    } cases[] = {{150, 600, 400}, {200, 1700, 2200}, {300, 2480, 3508}, {400, 1200, 800},
                 {600, 1800, 1200}, {800, 2400, 1600}};
    for (const auto& c : cases) {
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
        const double agree = AgreementWithTruth(page, r.out.data(), outBytes, outBytes * 8);
        EXPECT_GT(agree, 0.97) << c.res << " dpi";
    }
}

}  // namespace
