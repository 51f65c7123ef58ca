// The toolkit's component fill over every component of an A4 300-dpi text page (the ink mask
// of a synthetic scan) beside OpenCV's connectedComponentsWithStats on one thread, and
// the 128-point transform of the shape classifier beside cv::dft.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagelib/toolkit/fourier.h"
#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "tests/pages/synth/page_families.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times the toolkit's component fill and 128-point transform, each beside an OpenCV peer built
// only under PELVOX_BENCH_OPENCV. Both component benchmarks read one shared page, generated on
// first use, and report their count under the same counter name so the results can be checked
// against each other. Both transform benchmarks start from the same generated samples. The
// toolkit's work descriptors live outside the timing loops, and their blocks are released by owner
// tag after the last iteration.
constexpr ZROwnerTag kTag = 0xBE7C;

struct InkPage {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;  // 1 ink, 0 paper
};

// The first text page of the binarisation family that is A4 at 300 dpi.
const InkPage& TextPage()
{
    // Built once, on the first call. If none of the 64 candidates fits, ink stays empty, which
    // both callers test before they use the size.
    static InkPage page = [] {
        InkPage p;
        for (int index = 0; index < 64; ++index) {
            const pelvox::synth::GeneratedPage g =
                pelvox::synth::MakePage({pelvox::synth::Family::kBinarise, 1, index, false});
            // A4 at 300 dpi is about 2480 x 3508, so the bounds leave some slack around that size.
            if (g.dpi != 300 || g.width < 2400 || g.width > 2560 || g.height < 3400) continue;
            for (const auto& [name, mask] : g.masks)
                if (name == "ink") p.ink = mask;
            p.width = g.width;
            p.height = g.height;
            std::fprintf(stderr, "text page: binarise index %d, %d x %d\n", index, p.width, p.height);
            break;
        }
        return p;
    }();
    return page;
}

void ComponentFillAllComponents(benchmark::State& state)
{
    const InkPage& page = TextPage();
    if (page.ink.empty()) {
        state.SkipWithError("no A4 300-dpi page");
        return;
    }
    std::vector<uint8_t> work;
    ZRBuf a{nullptr, 0, 0, kTag, ZR_STORAGE_TRACKED}, b{nullptr, 0, 0, kTag, ZR_STORAGE_TRACKED};
    int64_t components = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The fill consumes the 1s it visits, so each iteration needs a fresh copy, made while the
        // clock is stopped.
        work = page.ink;
        state.ResumeTiming();
        ZRImage image{};
        image.ucpData = work.data();
        // One byte a pixel without row padding, so the stride equals the width.
        image.iWidth = image.iBytesPerLine = page.width;
        image.iHeight = page.height;
        image.ucBitsPerPixel = 8;
        components = 0;
        for (int32_t y = 0; y < page.height; ++y) {
            uint8_t* row = work.data() + size_t(y) * page.width;
            // The search resumes at p itself, not p + 1, so it moves on only because the fill has
            // turned that pixel from 1 to 2. The length shrinks with p: at column 3 of a 10-pixel
            // row, 7 bytes are left to search.
            for (uint8_t* p = row; (p = static_cast<uint8_t*>(std::memchr(p, 1, size_t(row + page.width - p))));) {
                ZRComponent c;
                zrFillValueComponent(1, &image, int32_t(p - row), y, 2, &c, &a, &b);
                ++components;
            }
        }
        benchmark::DoNotOptimize(components);
    }
    state.counters["components"] = double(components);
    FreeOwnerBlocks(1, 0, kTag);
}
BENCHMARK(ComponentFillAllComponents)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void OpenCvConnectedComponentsWithStats(benchmark::State& state)
{
    cv::setNumThreads(1);
    const InkPage& page = TextPage();
    if (page.ink.empty()) {
        state.SkipWithError("no A4 300-dpi page");
        return;
    }
    // A header over the shared page, not a copy. The cast only satisfies the constructor; the page
    // must stay unmodified for the other benchmarks.
    const cv::Mat ink(page.height, page.width, CV_8U, const_cast<uint8_t*>(page.ink.data()));
    cv::Mat labels, stats, centroids;
    int count = 0;
    for (auto _ : state) {
        count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S, int(state.range(0)));
        benchmark::DoNotOptimize(count);
    }
    // OpenCV counts the background as label 0, so one is taken off to match the fill's count.
    state.counters["components"] = double(count - 1);
}
// The default labelling, then two of OpenCV's explicit algorithms.
BENCHMARK(OpenCvConnectedComponentsWithStats)
    ->Arg(cv::CCL_DEFAULT)
    ->Arg(cv::CCL_SAUF)
    ->Arg(cv::CCL_SPAGHETTI)
    ->Unit(benchmark::kMillisecond);
#endif

std::vector<double> Samples128()
{
    std::vector<double> s(128);
    // Free of randomness, so both transforms get identical input, with values between 15 and 71.
    for (size_t i = 0; i < 128; ++i) s[i] = 40 + 25 * std::sin(0.3 * double(i)) + double(i % 7);
    return s;
}

// As the shape classifier calls it: its own table and work descriptors, kept across calls.
void Fft128(benchmark::State& state)
{
    std::vector<double> samples = Samples128();
    ZRSignal in{};
    // The signal borrows the vector's storage, so samples must outlive the loop.
    in.dpBuf = samples.data();
    in.iDataNumber = 128;
    ZRBuf out{nullptr, 0, 0, kTag, 1}, c{nullptr, 0, 0, kTag, 1}, s{nullptr, 0, 0, kTag, 1}, w{nullptr, 0, 0, kTag, 1};
    for (auto _ : state) {
        zrFFT(0, &in, &out, 7, 1, 1, &c, &s, &w);
        benchmark::DoNotOptimize(out.cpBuf);
    }
    FreeOwnerBlocks(0, 0, kTag);
}
BENCHMARK(Fft128);

#ifdef PELVOX_BENCH_OPENCV
void OpenCvDft128(benchmark::State& state)
{
    cv::setNumThreads(1);
    std::vector<double> samples = Samples128();
    const cv::Mat in(1, 128, CV_64F, samples.data());
    cv::Mat out;
    for (auto _ : state) {
        // Full complex output, not the packed half spectrum, and scaled by 1/128.
        cv::dft(in, out, cv::DFT_COMPLEX_OUTPUT | cv::DFT_SCALE);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(OpenCvDft128);
#endif

}  // namespace

BENCHMARK_MAIN();
