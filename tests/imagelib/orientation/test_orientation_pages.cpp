// Pages of CI's small set (150 dpi, up to a degree askew, in fonts the glyph templates were
// not made from: DejaVu, and the Chinese and Korean fonts where installed), one
// kind in its four turns: the hook names every turn.
#include <gtest/gtest.h>

#include <string>

#include "imagelib/interface/exports/orientation_entry.h"
#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/typesetter.h"

namespace {

struct SmallKind {
    int first;   // the kind's upright page; the next three are its turns
    pelvox::synth::Script script;
};

class OrientationPages : public ::testing::TestWithParam<SmallKind> {};

TEST_P(OrientationPages, EveryQuarterTurn)
{
    using namespace pelvox::synth;
    if (!HasFont(GetParam().script)) GTEST_SKIP() << "font not installed: " << FontPath(GetParam().script, 0);
    for (int quarters = 0; quarters < 4; ++quarters) {
        const GeneratedPage page = MakePage({Family::kOrientation, 1, GetParam().first + quarters, true});
        const int bytes = page.colour ? 3 : 1;
        int64_t angle = -1;
        const long r = AOMainProc(page.pixels.data(), &angle, 8 * bytes, page.width, page.height,
                                  page.width * bytes, page.dpi, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(r, 0) << quarters;
        EXPECT_EQ(angle, quarters * 90 * 128) << quarters;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrientationPages,
                         ::testing::Values(SmallKind{0, pelvox::synth::Script::kLatin},
                                           SmallKind{24, pelvox::synth::Script::kChinese},
                                           SmallKind{32, pelvox::synth::Script::kHangul}));

}  // namespace
