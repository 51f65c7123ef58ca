// A4 gray pages at 200 to 1200 dpi through the dynamic-threshold engine, and A4 at
// 300 dpi (strip plan) and Letter at 200 dpi (whole-page plan) through its second
// generation (mode 10), beside ImageMagick's local adaptive threshold (-lat) on the same
// page, timed as a whole convert command. Second argument: 1 for Letter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "imagelib/threshold/orvel.h"
#include "tests/imagelib/threshold/text_page.h"

namespace {

struct A4 {
    int width, height;
    explicit A4(int res, bool letter = false)
        : width(int((letter ? 8.5 : 8.27) * res + 0.5)), height(int((letter ? 11.0 : 11.69) * res + 0.5))
    {
    }
};

// Glyphs sized for the resolution; rendered once per resolution and paper.
const TextPage& page(int res, bool letter = false)
{
    static std::map<int, TextPage> pages;
    const int key = res * 2 + (letter ? 1 : 0);
    auto it = pages.find(key);
    if (it == pages.end()) {
        const A4 a4(res, letter);
        it = pages.emplace(key, RenderTextPage(a4.width, a4.height, 42, 235, 150, res / 200.0)).first;
    }
    return it->second;
}

void runEngine(benchmark::State& state, uint8_t mode)
{
    const int res = int(state.range(0));
    const bool letter = state.range(1) != 0;
    const A4 a4(res, letter);
    const TextPage& p = page(res, letter);
    std::vector<uint8_t> out(size_t(a4.width / 8) * a4.height);
    for (auto _ : state) {
        NIDATA ni = LineartRecord(a4.width, a4.height, a4.width, uint16_t(res));
        ni.OutImage.BW.Mode = mode;
        ni.OutImage.BW.BytesPerLine = uint16_t(a4.width / 8);
        int64_t status = 0;
        benchmark::DoNotOptimize(DoOrvel(out.data(), p.gray.data(), &ni, a4.height, &status, 0));
    }
    state.counters["MPixel/s"] = benchmark::Counter(double(a4.width) * a4.height * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_OrvelA4(benchmark::State& state)
{
    runEngine(state, 0);
}
// Long enough that the first run's fresh working memory does not dominate.
BENCHMARK(BM_OrvelA4)
    ->ArgNames({"dpi", "letter"})
    ->Args({200, 0})
    ->Args({300, 0})
    ->Args({400, 0})
    ->Args({600, 0})
    ->Args({1200, 0})
    ->Args({200, 1})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void BM_Orvel2(benchmark::State& state)
{
    runEngine(state, 10);
}
BENCHMARK(BM_Orvel2)
    ->ArgNames({"dpi", "letter"})
    ->Args({300, 0})
    ->Args({200, 1})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// The peer runs as a process (decode, threshold, encode); the time is manual.
void BM_ImageMagickLatA4(benchmark::State& state)
{
    if (std::system("test -x /usr/bin/convert") != 0) {
        state.SkipWithError("no /usr/bin/convert");
        return;
    }
    const int res = int(state.range(0));
    const bool letter = state.range(1) != 0;
    const A4 a4(res, letter);
    const std::string in = "/tmp/bench_threshold_page.pgm";
    {
        std::ofstream f(in, std::ios::binary);
        f << "P5\n" << a4.width << " " << a4.height << "\n255\n";
        f.write(reinterpret_cast<const char*>(page(res, letter).gray.data()),
                std::streamsize(page(res, letter).gray.size()));
    }
    // The window spans the same stretch of paper at every resolution.
    const int window = 25 * res / 200;
    const std::string cmd = "OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 /usr/bin/convert " + in + " -lat " +
                            std::to_string(window) + "x" + std::to_string(window) +
                            "-5% /tmp/bench_threshold_lat.pbm";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["MPixel/s"] = benchmark::Counter(double(a4.width) * a4.height * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}
// Not run at 600 dpi and above: the peer's window grows with the resolution and one
// page then takes tens of seconds.
BENCHMARK(BM_ImageMagickLatA4)
    ->ArgNames({"dpi", "letter"})
    ->Args({200, 0})
    ->Args({300, 0})
    ->Args({200, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
