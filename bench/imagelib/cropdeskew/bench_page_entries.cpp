// The engine's entries on an A4 300-dpi colour side delivered in 128-line strips: the
// held side detected, then its output image read; beside ImageMagick's deskew and trim of the same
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
#include "imagelib/services/allocator.h"

namespace {

const A4ColourSide& Side()
{
    static const A4ColourSide side;
    return side;
}

// One side through the entries as the feeder delivers it: the 128-line strips are held
// (here they lie back to back in the side) until the side is complete, as the detection
// decides on the lines it is given; then the side is detected once and read. Its
// requested lines reach below the side, where this lone side has none. Returns the
// output rows delivered (0 on a failure).
int64_t RunSide(const A4ColourSide& s, int64_t* outWidth)
{
    int64_t lines = 0, width = 0, height = 0, status = 0, bad = 0;
    float angle = 0;
    if (cdcCropDeskewCont(0, 0, s.px.data(), 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 24, 1,
                          A4ColourSide::kWidth, A4ColourSide::kHeight, s.step, A4ColourSide::kRes, A4ColourSide::kRes,
                          0, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, &bad, &angle, &lines,
                          &width, &height, &status) != 0)
        return 0;
    if (width <= 0 || height <= 0) return 0;
    uint8_t* out = nullptr;
    const int64_t message = cdcReadImage(s.px.data(), nullptr, &out, 24, 1, 1, A4ColourSide::kWidth,
                                         A4ColourSide::kHeight, 0, s.step, A4ColourSide::kRes, A4ColourSide::kRes,
                                         &width, &height, &status);
    FreeMemory(out);
    if (message != 0) return 0;
    *outWidth = width;
    return height;
}

void BM_CropDeskewEntriesA4ColourStrips(benchmark::State& state)
{
    const A4ColourSide& s = Side();
    int64_t rows = 0, width = 0;
    for (auto _ : state) {
        cdcRun();
        rows = RunSide(s, &width);
        cdcRelease();
        benchmark::DoNotOptimize(rows);
    }
    cdcResetCDC();
    state.SetLabel(std::to_string(width) + " x " + std::to_string(rows) + " delivered");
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
