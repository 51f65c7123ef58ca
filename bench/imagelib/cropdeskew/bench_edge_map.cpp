// The edge map of one A4 side sampled at 100 dpi (826 × 1169), as the strip
// preprocessing builds it: a page brighter than a dark backing, slightly skewed, with
// some text-like texture, on a map with the 16-pixel zero margin.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/cropdeskew/edge_map.h"

namespace {

constexpr int kWidth = 826, kHeight = 1169, kMargin = 16;

struct SamplePage {
    int mapStep = kWidth + 2 * kMargin;
    std::vector<uint8_t> lum;
    std::vector<uint8_t> map;

    SamplePage() : lum(size_t(kWidth) * kHeight), map(size_t(mapStep) * (kHeight + 2 * kMargin))
    {
        uint32_t salt = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                salt = salt * 1103515245u + 12345u;
                const bool page = x > 40 + y / 50 && x < 790 + y / 50 && y > 30 && y < 1130;
                const bool ink = page && ((x / 7 + y / 11) % 9 == 0);
                lum[size_t(y) * kWidth + x] = uint8_t((page ? (ink ? 60 : 225) : 40) + (salt >> 29));
            }
    }
    uint8_t* origin() { return map.data() + size_t(kMargin) * mapStep + kMargin; }
};

void BM_EdgeMapA4At100dpi(benchmark::State& state)
{
    SamplePage page;
    for (auto _ : state) {
        std::memset(page.map.data(), 0, page.map.size());
        const int rc = cdcGetDocEdges(1, 1, 0, 8, page.lum.data(), kWidth, kHeight, kWidth, page.origin(), kWidth,
                                      kHeight, page.mapStep, 1, 40, 18, 18, 40, 40, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_EdgeMapA4At100dpi)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
