// Pages from outside checks, called as a caller of the library calls the histogram
// method: a page number within half an inch of the page's foot is the page's only
// content; with it painted over by the paper beside it the page is blank.
#include <gtest/gtest.h>

#include <cstring>

#include "case_page.h"
#include "imagelib/blankpage/blank_page.h"

namespace {

struct BlankCase {
    const char* name;
    const char* file;
    int32_t x0, y0, x1, y1;  // painted over with the paper to its left, when x1 > x0
    double user;
    int32_t result;
};

class CasePages : public testing::TestWithParam<BlankCase> {};

TEST_P(CasePages, Verdict)
{
    const BlankCase& c = GetParam();
    CasePage page = ReadCasePage(std::string(CASE_PAGES_DIR) + "/" + c.file);
    ASSERT_EQ(page.channels, 3) << c.file;
    const size_t row = size_t(page.width) * 3;
    for (int32_t y = c.y0; y < c.y1; ++y)
        std::memcpy(&page.px[y * row + size_t(c.x0) * 3], &page.px[y * row + size_t(2 * c.x0 - c.x1) * 3],
                    size_t(c.x1 - c.x0) * 3);
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = kModeRGB;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BackgroundColor = 228;
    EXPECT_EQ(blank_page2(page.px.data(), int32_t(row), page.width, page.height, 300, 24, c.user, 1.0, &ni), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    TintedLetter, CasePages,
    testing::Values(BlankCase{"PageNumber", "page-number-on-tinted-paper.png", 0, 0, 0, 0, 50, kBlankNotBlank},
                    BlankCase{"PageNumberLowSensitivity", "page-number-on-tinted-paper.png", 0, 0, 0, 0, 10,
                              kBlankNotBlank},
                    BlankCase{"NumberPaintedOver", "page-number-on-tinted-paper.png", 1190, 3140, 1360, 3210, 50,
                              kBlankBlank}),
    [](const testing::TestParamInfo<BlankCase>& i) { return std::string(i.param.name); });

}  // namespace
