// The bad-column search on rendered feeder pages with injected streaks: time per page
// and, as counters, its recall (all streaks and the deep ones) and precision (all pages
// and those over black or gray backings).
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/imagelib/cropdeskew/streak_pages.h"

namespace {

void BM_StreakSearchRenderedPages(benchmark::State& state)
{
    static const std::vector<StreakPage> pages = [] {
        std::vector<StreakPage> v;
        for (int i = 0; i < 24; ++i) v.push_back(RenderStreakPage(11, i, true));
        return v;
    }();
    StreakScore all, dark;
    for (auto _ : state) {
        all = dark = StreakScore{};
        for (const StreakPage& page : pages) {
            const StreakScore s = ScoreStreakSearch(page);
            all.add(s);
            if (page.backing != pelvox::synth::Backing::kWhiteShadow) dark.add(s);
        }
    }
    state.counters["pages"] = double(pages.size());
    state.counters["recall"] = all.recall();
    state.counters["recall_deep"] = all.deepRecall();
    state.counters["precision"] = all.precision();
    state.counters["precision_dark"] = dark.precision();
    state.counters["ms_per_page"] = benchmark::Counter(double(pages.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreakSearchRenderedPages)->Unit(benchmark::kMillisecond);

}  // namespace
