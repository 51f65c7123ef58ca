// An A4 gray page at 200 dpi through the dynamic-threshold engine, beside ImageMagick's
// local adaptive threshold (-lat) on the same page, timed as a whole convert command.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imagelib/threshold/orvel.h"
#include "tests/imagelib/threshold/text_page.h"

namespace {

constexpr int kWidth = 1654, kHeight = 2339;  // A4 at 200 dpi

const TextPage& page()
{
    static const TextPage p = RenderTextPage(kWidth, kHeight, 42);
    return p;
}

void BM_OrvelA4At200dpi(benchmark::State& state)
{
    const TextPage& p = page();
    std::vector<uint8_t> out(size_t(kWidth / 8) * kHeight);
    for (auto _ : state) {
        NIDATA ni = LineartRecord(kWidth, kHeight, kWidth, 200);
        int64_t status = 0;
        benchmark::DoNotOptimize(DoOrvel(out.data(), p.gray.data(), &ni, kHeight, &status, 0));
    }
    state.counters["MPixel/s"] = benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OrvelA4At200dpi)->Unit(benchmark::kMillisecond);

// The peer runs as a process (decode, threshold, encode); the time is manual.
void BM_ImageMagickLatA4At200dpi(benchmark::State& state)
{
    if (std::system("test -x /usr/bin/convert") != 0) {
        state.SkipWithError("no /usr/bin/convert");
        return;
    }
    const std::string in = "/tmp/bench_threshold_page.pgm";
    {
        std::ofstream f(in, std::ios::binary);
        f << "P5\n" << kWidth << " " << kHeight << "\n255\n";
        f.write(reinterpret_cast<const char*>(page().gray.data()), std::streamsize(page().gray.size()));
    }
    const std::string cmd = "OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 /usr/bin/convert " + in +
                            " -lat 25x25-5% /tmp/bench_threshold_lat.pbm";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["MPixel/s"] = benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImageMagickLatA4At200dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
