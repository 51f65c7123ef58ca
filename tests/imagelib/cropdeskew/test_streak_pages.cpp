// The bad-column search on rendered feeder pages with injected streaks (CI's small
// pages, one of each backing and another black one): deep streaks found in most strips,
// and on black and gray backings hardly a clean column marked. A white backing's
// shadow along the sheet's sides looks like a wide streak to the search; its marks are
// printed, not held to a figure.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/imagelib/cropdeskew/streak_pages.h"

namespace {

TEST(StreakPages, RecallAndPrecisionOnSmallPages)
{
    StreakScore all, dark;
    for (int index = 0; index < 4; ++index) {
        const StreakPage page = RenderStreakPage(3, index, true);
        const StreakScore s = ScoreStreakSearch(page);
        all.add(s);
        if (page.backing != pelvox::synth::Backing::kWhiteShadow) dark.add(s);
        std::printf("page %d (%s, backing %d): %zu streaks, found in %d of %d strips (deep %d of %d), "
                    "marked %d columns, %d on a streak\n",
                    index, page.channels == 3 ? "colour" : "gray", int(page.backing), page.streaks.size(), s.found,
                    s.streaks, s.deepFound, s.deep, s.marked, s.markedRight);
    }
    std::printf("recall %.3f, deep streaks %.3f; precision %.3f, black and gray backings %.3f\n", all.recall(),
                all.deepRecall(), all.precision(), dark.precision());
    ASSERT_GT(all.deep, 0);
    EXPECT_GE(all.deepRecall(), 0.5);  // text across a streak lets it follow the picture in some strips
    EXPECT_GE(dark.precision(), 0.8);
}

}  // namespace
