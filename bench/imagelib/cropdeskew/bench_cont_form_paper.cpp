// Continuous form paper at 300 dpi: three 11-in fan-fold pages fed through the front end
// in strips of 1 and 3 in, flushed, reported per page cut; beside OpenCV's row and
// column sums of one 11-in page, the least a pass over the page's lines costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/imagelib/cropdeskew/fan_fold_feed.h"
#include "tests/pages/synth/fan_fold_stream.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// Kept across runs: width in tenths of an inch and inches of backing before the paper.
const pelvox::synth::FanFoldStream& StreamOf(int tenthsOfInch, int leadInches = 0)
{
    static std::vector<std::pair<std::pair<int, int>, pelvox::synth::FanFoldStream>> made;
    for (auto& [key, s] : made)
        if (key == std::pair{tenthsOfInch, leadInches}) return s;
    pelvox::synth::FanFoldRequest q;
    q.dpi = 300;
    q.widthInches = tenthsOfInch / 10.0;
    if (leadInches) q.leadInches = leadInches;
    made.emplace_back(std::pair{tenthsOfInch, leadInches}, pelvox::synth::MakeFanFoldStream(q));
    return made.back().second;
}

void BM_ContFormPaper300dpi(benchmark::State& state)
{
    const pelvox::synth::FanFoldStream& s = StreamOf(int(state.range(0)), int(state.range(2)));
    pelvox::cfp::FeedRequest f;
    f.stripLines = state.range(1);
    size_t pages = 0;
    for (auto _ : state) {
        const pelvox::cfp::FeedResult r = pelvox::cfp::FeedStream(s, f);
        pages += r.pages.size();
        benchmark::DoNotOptimize(r.pages.data());
    }
    state.counters["per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Width in tenths of an inch, strip lines (1 in and 3 in at 300 dpi), inches of backing
// before the paper (10 in fed line by line: the top edge is looked for in every call).
BENCHMARK(BM_ContFormPaper300dpi)->Args({95, 300, 0})->Args({95, 900, 0})->Args({150, 300, 0})
    ->Args({150, 900, 0})->Args({95, 1, 10})->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_OpenCvRowAndColumnSums11in(benchmark::State& state)
{
    const pelvox::synth::FanFoldStream& s = StreamOf(int(state.range(0)));
    const cv::Mat page(11 * 300, s.width, CV_8UC1, const_cast<uint8_t*>(s.gray.data()) + size_t(s.paperTop) * s.width);
    cv::Mat rows, columns;
    for (auto _ : state) {
        cv::reduce(page, rows, 1, cv::REDUCE_SUM, CV_32S);
        cv::reduce(page, columns, 0, cv::REDUCE_SUM, CV_32S);
        benchmark::DoNotOptimize(rows.data);
        benchmark::DoNotOptimize(columns.data);
    }
}
BENCHMARK(BM_OpenCvRowAndColumnSums11in)->Arg(95)->Arg(150)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
