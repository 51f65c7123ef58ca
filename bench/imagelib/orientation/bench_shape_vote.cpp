// The shape chain on the A4 300-dpi text page: every glyph contour of a 600 x 600 window
// through the five script models (a 128-point transform and the template searches per
// candidate), as the shape-vote step runs it; then every glyph of the whole page, tile by
// tile, the most the chain can add to a page (the hook sends it only undecided glyphs).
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

const TextPage& A4Page()
{
    static const TextPage page = RenderTextPage(2480, 3508, 7, 235, 150, 1.5);
    return page;
}

// The glyph contours of the window whose top left is (x0, y0).
Window WindowAt(int x0, int y0)
{
    const TextPage& page = A4Page();
    Window w;
    std::vector<uint8_t> bitmap(kAOBitmapSide * kAOBitmapSide, 0), visited(bitmap.size(), 0);
    for (int y = 1; y < kAOBitmapSide - 1; ++y)
        for (int x = 1; x < kAOBitmapSide - 1; ++x)
            bitmap[y * kAOBitmapSide + x] = page.gray[size_t(y + y0) * page.width + x + x0] < 128;
    AOContourLists lists{{w.points.data(), 0, int32_t(w.points.size() / 2)},
                         {w.outer.data(), 0, int32_t(w.outer.size())},
                         {w.inner.data(), 0, int32_t(w.inner.size())}};
    AOExtractContours(bitmap.data(), visited.data(), lists);
    w.outer.resize(size_t(lists.outer.count));   // candidates point into it: no growth after this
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
}

// Every whole window of the page.
const std::vector<Window>& PageWindows()
{
    static const std::vector<Window> windows = [] {
        std::vector<Window> all;
        all.reserve(32);
        for (int y = 0; y + kAOBitmapSide <= A4Page().height; y += kAOBitmapSide)
            for (int x = 0; x + kAOBitmapSide <= A4Page().width; x += kAOBitmapSide) all.push_back(WindowAt(x, y));
        return all;
    }();
    return windows;
}

void Classify(benchmark::State& state, const std::vector<const Window*>& windows)
{
    std::vector<int32_t> votes(360);
    double candidates = 0;
    for (const Window* w : windows) candidates += double(w->candidates.size());
    for (auto _ : state) {
        AOResetModels();
        for (const Window* w : windows)
            AOShapeClassify(AOModels(), 0, 0, w->candidates.data(), int32_t(w->candidates.size()), 10, 0.0, 32,
                            votes.data(), kAORecordHits);
    }
    state.counters["candidates"] = candidates;
}

void ShapeVoteWindow(benchmark::State& state)
{
    static const Window w = WindowAt(900, 900);
    Classify(state, {&w});
}
BENCHMARK(ShapeVoteWindow)->Unit(benchmark::kMillisecond);

void ShapeVoteWholePage(benchmark::State& state)
{
    std::vector<const Window*> all;
    for (const Window& w : PageWindows()) all.push_back(&w);
    Classify(state, all);
}
BENCHMARK(ShapeVoteWholePage)->Unit(benchmark::kMillisecond);

}  // namespace
