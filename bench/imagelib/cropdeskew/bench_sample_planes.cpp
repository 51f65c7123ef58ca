// Sample planes (plain and compensated luminance, chrominance) of an A4 300-dpi colour
// side fed in 128-line strips, beside OpenCV's gray conversion and area resize to the
// same 100-dpi size when OpenCV is installed.
#include <benchmark/benchmark.h>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "tests/imagelib/cropdeskew/strip_sampler.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

const A4ColourSide& Side()
{
    static const A4ColourSide side;
    return side;
}

void BM_SamplePlanes128LineStrips(benchmark::State& state)
{
    const A4ColourSide& s = Side();
    const std::vector<int32_t> comp(A4ColourSide::kWidth, 3);
    const PageView view{s.px.data(), A4ColourSide::kWidth, A4ColourSide::kHeight, s.step, 3, 1, 300, 300};
    SamplePlanes planes;
    bool ok = true;
    for (auto _ : state) {
        ok = ok && SampleInStrips(view, 128, comp.data(), true, planes);
        benchmark::DoNotOptimize(planes.org.data());
    }
    state.SetLabel(ok ? "826 x 1169 samples, three planes" : "failed");
}
BENCHMARK(BM_SamplePlanes128LineStrips)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_OpenCvGrayAreaResize(benchmark::State& state)
{
    const A4ColourSide& s = Side();
    const cv::Mat page(A4ColourSide::kHeight, A4ColourSide::kWidth, CV_8UC3, const_cast<uint8_t*>(s.px.data()), s.step);
    cv::Mat gray, small;
    for (auto _ : state) {
        cv::cvtColor(page, gray, cv::COLOR_RGB2GRAY);
        cv::resize(gray, small, cv::Size(826, 1169), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(small.data);
    }
    state.SetLabel("whole page, one gray plane");
}
BENCHMARK(BM_OpenCvGrayAreaResize)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
