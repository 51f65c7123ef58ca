#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/imagelib/cropdeskew/carrier_sheet_side.h"
#include "tests/pages/synth/page_families.h"

namespace {

using pelvox::synth::GeneratedPage;

std::vector<double> Numbers(const GeneratedPage& page, const std::string& key)
{
    for (const auto& [k, v] : page.truth)
        if (k == key) {
            std::istringstream in(v);
            std::vector<double> out;
            for (double d; in >> d;) out.push_back(d);
            return out;
        }
    return {};
}

// A rendered sleeve through the engine's detection, the recognisers, the crop inside the
// sheet and the final geometry: the pattern is recognised with its order and ends, and the
// final box starts below the pattern band and stays on the page, at full resolution.
TEST(CarrierSheetPagesTest, RecognisedSheetsAreCroppedBelowTheirPattern)
{
    // A mirrored type 5 layout (each page costs seconds under the sanitiser).
    for (int index : {1}) {
        const GeneratedPage page = pelvox::synth::MakePage({pelvox::synth::Family::kCarrierSheet, 1, index, true});
        const int kind = int(Numbers(page, "carrier.type")[0]);
        CarrierSheetSide side(page.pixels.data(), page.width, page.height, page.colour ? 3 : 1, page.dpi);
        const std::vector<uint8_t> lum(side.detected.pSmpImageLum,
                                       side.detected.pSmpImageLum + side.detected.nSmpWidthStep * side.detected.SampleHeight);
        ASSERT_TRUE(side.recognise(CarrierSheetSide::TypeBits(kind))) << index;
        // Type 5 reports its stored order as inverted.
        EXPECT_EQ(kind == 5 ? !side.invert : side.invert, int(Numbers(page, "carrier.invert")[0])) << index;
        const std::vector<double> ends = Numbers(page, "carrier.pattern");
        const auto l = side.source(side.leftX, side.leftY), r = side.source(side.rightX, side.rightY);
        EXPECT_LT(std::hypot(l[0] - ends[0], l[1] - ends[1]), 0.1 * page.dpi) << index;
        EXPECT_LT(std::hypot(r[0] - ends[2], r[1] - ends[3]), 0.1 * page.dpi) << index;

        side.crop(0);
        EXPECT_EQ(side.cropResult, 1) << index;
        const CroppingInfo& c = cdcRecordSet(1).info.CroppingInfo;
        const double band = (kind == 3 ? 0.475 : 0.835) * page.dpi, topEdge = (ends[1] + ends[3]) / 2;
        EXPECT_GT(c.nBorderPos_T_Y, topEdge + band) << index;
        for (int32_t x : {c.nBorderPos_T_X, c.nBorderPos_L_X, c.nBorderPos_R_X, c.nBorderPos_B_X}) {
            EXPECT_GE(x, 0) << index;
            EXPECT_LE(x, page.width) << index;
        }
        EXPECT_LE(c.nBorderPos_B_Y, page.height) << index;
        EXPECT_TRUE(std::equal(lum.begin(), lum.end(), side.detected.pSmpImageLum)) << index;
    }
}

}  // namespace
