// The shape chain on one window of the A4 300-dpi text page: every glyph contour of a
// 600 x 600 window through the five script models (a 128-point transform and the
// template searches per candidate), as the shape-vote step runs it.
#include <benchmark/benchmark.h>

#include <vector>

#include "imagelib/orientation/contour_trace.h"
#include "imagelib/orientation/region_binarize.h"
#include "imagelib/orientation/shape_classifier.h"
#include "tests/imagelib/threshold/text_page.h"

namespace {

struct Window {
    std::vector<int32_t> points = std::vector<int32_t>(2 * 400000);
    std::vector<AOContour> outer = std::vector<AOContour>(4000), inner = std::vector<AOContour>(4000);
    std::vector<AOShapeCandidate> candidates;
};

const Window& TextWindow()
{
    static const Window w = [] {
        const TextPage page = RenderTextPage(2480, 3508, 7, 235, 150, 1.5);
        Window w;
        std::vector<uint8_t> bitmap(kAOBitmapSide * kAOBitmapSide, 0), visited(bitmap.size(), 0);
        for (int y = 1; y < kAOBitmapSide - 1; ++y)
            for (int x = 1; x < kAOBitmapSide - 1; ++x)
                bitmap[y * kAOBitmapSide + x] = page.gray[size_t(y + 900) * page.width + x + 900] < 128;
        AOContourLists lists{{w.points.data(), 0, int32_t(w.points.size() / 2)},
                             {w.outer.data(), 0, int32_t(w.outer.size())},
                             {w.inner.data(), 0, int32_t(w.inner.size())}};
        AOExtractContours(bitmap.data(), visited.data(), lists);
        for (int i = 0; i < lists.outer.count; ++i) {
            AOShapeCandidate c{&w.outer[i], 0, {}};
            for (int k = 0; k < lists.inner.count; ++k) {
                const AOContour& h = w.inner[k];
                const AOContour& o = w.outer[i];
                c.holes += h.left >= o.left && h.right <= o.right && h.top >= o.top && h.bottom <= o.bottom;
            }
            w.candidates.push_back(c);
        }
        return w;
    }();
    return w;
}

void ShapeVoteWindow(benchmark::State& state)
{
    const Window& w = TextWindow();
    std::vector<int32_t> votes(360);
    for (auto _ : state) {
        AOResetModels();
        AOShapeClassify(AOModels(), 0, 0, w.candidates.data(), int32_t(w.candidates.size()), 10, 0.0, 32,
                        votes.data(), kAORecordHits);
    }
    state.counters["candidates"] = double(w.candidates.size());
}
BENCHMARK(ShapeVoteWindow)->Unit(benchmark::kMillisecond);

}  // namespace
