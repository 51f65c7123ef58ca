// The engine's entries on an A4 300-dpi colour side fed in 128-line strips: each strip
// detected, then its output image read; beside ImageMagick's deskew and trim of the same
// page (one thread) when `convert` is installed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/cropdeskew/strip_entry.h"
#include "imagelib/interface/services/allocator.h"

namespace {

constexpr int kStrip = 128;

const A4ColourSide& Side()
{
    static const A4ColourSide side;
    return side;
}

// One side through the entries, every strip detected and then read with the lines the
// detection asks for below it; returns the output rows delivered (0 on a failure).
int64_t RunSide(const A4ColourSide& s, int* strips, int64_t* lastWidth)
{
    int64_t delivered = 0;
    *strips = 0;
    for (int row = 0; row < A4ColourSide::kHeight; row += kStrip) {
        int64_t lines = 0, width = 0, height = 0, status = 0, bad = 0;
        float angle = 0;
        const int rows = std::min(kStrip, A4ColourSide::kHeight - row);
        const uint8_t* strip = s.px.data() + size_t(row) * size_t(s.step);
        ++*strips;
        if (cdcCropDeskewCont(0, 0, strip, 0, 0, 0, row == 0 ? 1 : 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1,
                              24, 1, A4ColourSide::kWidth, rows, s.step, A4ColourSide::kRes, A4ColourSide::kRes, 0,
                              300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, &bad, &angle, &lines,
                              &width, &height, &status) != 0)
            return 0;
        if (width <= 0 || height <= 0) continue;
        const int next = row + rows;
        const int64_t req = std::min<int64_t>(lines, A4ColourSide::kHeight - next);
        uint8_t* out = nullptr;
        const int64_t message =
            cdcReadImage(strip, req > 0 ? s.px.data() + size_t(next) * size_t(s.step) : nullptr, &out, 24, 1, 1,
                         A4ColourSide::kWidth, rows, req, s.step, A4ColourSide::kRes, A4ColourSide::kRes, &width,
                         &height, &status);
        FreeMemory(out);
        if (message != 0) return 0;
        delivered += height;
        *lastWidth = width;
    }
    return delivered;
}

void BM_CropDeskewEntriesA4ColourStrips(benchmark::State& state)
{
    const A4ColourSide& s = Side();
    int64_t rows = 0, width = 0;
    int strips = 0;
    for (auto _ : state) {
        cdcRun();
        rows = RunSide(s, &strips, &width);
        cdcRelease();
        benchmark::DoNotOptimize(rows);
    }
    cdcResetCDC();
    state.SetLabel(std::to_string(strips) + " strips, " + std::to_string(width) + " x " + std::to_string(rows) +
                   " delivered");
}
BENCHMARK(BM_CropDeskewEntriesA4ColourStrips)->Unit(benchmark::kMillisecond);

// ImageMagick on the same page written once as a PPM; each run deskews and trims it.
void BM_ImageMagickDeskewTrimA4Colour(benchmark::State& state)
{
    if (std::system("command -v convert > /dev/null 2>&1") != 0) {
        state.SkipWithError("convert not installed");
        return;
    }
    const A4ColourSide& s = Side();
    const std::string in = "/tmp/pelvox_bench_a4_side.ppm", out = "/tmp/pelvox_bench_a4_side_out.ppm";
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", A4ColourSide::kWidth, A4ColourSide::kHeight);
        std::fwrite(s.px.data(), 1, s.px.size(), f);
        std::fclose(f);
    }
    const std::string cmd = "MAGICK_THREAD_LIMIT=1 convert " + in + " -deskew 40% -trim +repage " + out;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("convert failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    state.SetLabel("one thread, file in and out included");
}
BENCHMARK(BM_ImageMagickDeskewTrimA4Colour)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
