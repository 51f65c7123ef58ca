// The skew vote on rendered feeder pages of CI's small set over black, gray, white and
// line-pair backings at listed and random skews: within a step of the page's truth after
// backing measurement and preprocessing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/imagelib/cropdeskew/side_detection.h"
#include "tests/pages/synth/page_families.h"

namespace {

double TruthAngle(const pelvox::synth::GeneratedPage& page)
{
    for (const auto& [key, values] : page.truth)
        if (key == "angle") return std::stod(values);
    return NAN;
}

TEST(DeskewPages, AngleWithinAStepOnSmallPages)
{
    using namespace pelvox::synth;
    for (int index : {2, 3, 5, 8}) {  // white +0.3, line pairs -1.5, gray -5, black +10
        const GeneratedPage page = MakePage({Family::kDeskew, 1, index, true});
        const SideDetection side(page.pixels.data(), page.width, page.height, page.colour ? 3 : 1, page.dpi);
        ASSERT_GE(side.preprocessing, 1) << page.name;
        // The pages turn clockwise as shown; the engine's angle is positive the other way.
        const double truth = -TruthAngle(page);
        const double got = side.angle();
        std::printf("%s  truth %+.3f  measured %+.1f\n", page.name.c_str(), truth, got);
        EXPECT_NEAR(got, truth, 0.1 + 1e-6) << page.name;
    }
}

}  // namespace
