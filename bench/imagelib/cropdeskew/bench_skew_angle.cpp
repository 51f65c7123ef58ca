// The skew vote and the whole detection of one A4 300-dpi side from its samples, beside leptonica's pixFindSkew on
// the same page as one bit per pixel.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "tests/imagelib/cropdeskew/side_detection.h"

#ifdef PELVOX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

const A4ColourSide& Page()
{
    static const A4ColourSide s;
    return s;
}

void BM_SkewAngleA4Side(benchmark::State& state)
{
    const A4ColourSide& s = Page();
    const SideDetection side(s.px.data(), A4ColourSide::kWidth, A4ColourSide::kHeight, 3, A4ColourSide::kRes);
    double angle = 0;
    for (auto _ : state) {
        angle = side.angle();
        benchmark::DoNotOptimize(angle);
    }
    state.SetLabel("preprocessing " + std::to_string(side.preprocessing) + ", " + std::to_string(angle) + " degrees");
}
BENCHMARK(BM_SkewAngleA4Side)->Unit(benchmark::kMillisecond);

// The whole detection from the samples: the vote, the four border searches with their
// corners and shadows, and the result in source pixels.
void BM_WholeDocumentA4Side(benchmark::State& state)
{
    const A4ColourSide& s = Page();
    SideDetection side(s.px.data(), A4ColourSide::kWidth, A4ColourSide::kHeight, 3, A4ColourSide::kRes);
    std::array<double, 8> corners{};
    bool cropped = false;
    for (auto _ : state) {
        cropped = side.crop(A4ColourSide::kWidth, A4ColourSide::kHeight, &corners);
        benchmark::DoNotOptimize(corners);
    }
    state.SetLabel(cropped ? "cropped" : "not cropped");
}
BENCHMARK(BM_WholeDocumentA4Side)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_LEPTONICA
void BM_LeptonicaFindSkewA4OneBit(benchmark::State& state)
{
    const A4ColourSide& s = Page();
    constexpr int W = A4ColourSide::kWidth, H = A4ColourSide::kHeight;
    PIX* bw = pixCreate(W, H, 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = &s.px[size_t(y) * s.step + size_t(x) * 3];
            if ((p[0] * 3 + p[1] * 6 + p[2]) / 10 < 128) pixSetPixel(bw, x, y, 1);
        }
    l_float32 angle = 0, confidence = 0;
    for (auto _ : state) {
        pixFindSkew(bw, &angle, &confidence);
        benchmark::DoNotOptimize(angle);
    }
    state.SetLabel(std::to_string(-angle) + " degrees");
    pixDestroy(&bw);
}
BENCHMARK(BM_LeptonicaFindSkewA4OneBit)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
