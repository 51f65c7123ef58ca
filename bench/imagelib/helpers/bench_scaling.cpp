// KZScaling bilinear on an A4 colour page at 300 dpi, down to 100 dpi and up to 600 dpi,
// beside OpenCV's cv::resize (INTER_LINEAR, one thread) on the same page. The counter is
// output megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imagelib/helpers/scaling.h"
#include "imagelib/services/allocator.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Rounds 8.27 x 11.69 inches to whole pixels by adding a half before the cast cuts off the
// fraction: 300 dpi gives 2481 x 3507, 100 dpi gives 827 x 1169.
struct A4 {
    int width, height;
    explicit A4(int res) : width(int(8.27 * res + 0.5)), height(int(11.69 * res + 0.5)) {}
};

// Gradients, text-like dark blocks and noise.
const std::vector<uint8_t>& Page300()
{
    // Built once, on the first call, and kept until the program ends, so the reference handed out
    // stays valid and both benchmarks scale the same pixels.
    static const std::vector<uint8_t> page = [] {
        const A4 a4(300);
        std::vector<uint8_t> p(size_t(a4.width) * a4.height * 3);
        uint32_t s = 1;
        for (int y = 0; y < a4.height; ++y)
            for (int x = 0; x < a4.width; ++x) {
                // The generator starts from a fixed seed, so the noise is the same on every run;
                // the top three bits used below give 0 to 7.
                s = s * 1664525u + 1013904223u;
                const bool text = (x / 9 + y / 13) % 5 == 0 && (y / 40) % 3 != 0;
                for (int c = 0; c < 3; ++c) {
                    const int v = text ? 30 + 10 * c : 200 + (x + 2 * y + 40 * c) % 50 + int(s >> 29);
                    p[(size_t(y) * a4.width + x) * 3 + c] = uint8_t(v);
                }
            }
        return p;
    }();
    return page;
}

void SetRate(benchmark::State& state, const A4& out)
{
    // A rate counter is divided by the measured time, so the value passed in is the total over all
    // iterations, which is why this runs after the timed loop. One pass to 100 dpi adds 827 * 1169
    // / 1e6, about 0.97.
    state.counters["out_MP/s"] = benchmark::Counter(double(out.width) * out.height * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_KZScalingBilinear(benchmark::State& state)
{
    const A4 in(300), out(int(state.range(0)));
    const std::vector<uint8_t>& page = Page300();
    std::vector<uint8_t> dst(size_t(out.width) * out.height * 3);
    for (auto _ : state) {
        // The call takes the address of this pointer, so it is set afresh for each pass while dst
        // keeps owning the buffer.
        uint8_t* p = dst.data();
        benchmark::DoNotOptimize(KZScaling(page.data(), in.width, in.height, in.width * 3, 4, &p, out.width,
                                           out.height, out.width * 3, 4, 24, kScaleBilinear));
        benchmark::ClobberMemory();
    }
    SetRate(state, out);
}
BENCHMARK(BM_KZScalingBilinear)->ArgName("dpi")->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_OpenCVResizeLinear(benchmark::State& state)
{
    cv::setNumThreads(1);
    const A4 in(300), out(int(state.range(0)));
    // The Mat only wraps the static page without copying it; the cast is needed because its
    // constructor takes a non-const pointer, and resize just reads the source.
    const cv::Mat src(in.height, in.width, CV_8UC3, const_cast<uint8_t*>(Page300().data()));
    // Already has the target size and type, so resize writes into it and no allocation is timed.
    cv::Mat dst(out.height, out.width, CV_8UC3);
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(out.width, out.height), 0, 0, cv::INTER_LINEAR);
        benchmark::ClobberMemory();
    }
    SetRate(state, out);
}
BENCHMARK(BM_OpenCVResizeLinear)->ArgName("dpi")->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
