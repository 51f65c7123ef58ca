// The output image of an A4 300-dpi colour side turned back by 3 degrees, beside
// OpenCV's bilinear warpAffine of the same page on one thread when OpenCV is installed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "bench/imagelib/cropdeskew/output_turn.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr double kAngle = 3.0;

const A4ColourSide& Side()
{
    static const A4ColourSide side;
    return side;
}

void BM_OutputImageA4Colour3Degrees(benchmark::State& state)
{
    const A4ColourSide& s = Side();
    OutputTurn turn(A4ColourSide::kWidth, A4ColourSide::kHeight, 3, A4ColourSide::kRes, kAngle);
    std::vector<uint8_t> out(s.px.size());
    int rc = 1;
    for (auto _ : state) {
        rc = turn.run(s.px.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(rc == 1 ? "2480 x 3508 RGB, bilinear" : "failed");
}
BENCHMARK(BM_OutputImageA4Colour3Degrees)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_OpenCvWarpAffineA4Colour3Degrees(benchmark::State& state)
{
    cv::setNumThreads(1);
    const A4ColourSide& s = Side();
    const cv::Mat page(A4ColourSide::kHeight, A4ColourSide::kWidth, CV_8UC3, const_cast<uint8_t*>(s.px.data()), s.step);
    // The same mapping: output (x, y) reads the page at (x c + y s', -x s' + y c).
    const double a = kAngle * 0.01745329, c = std::cos(a), sn = std::sin(a);
    const cv::Mat m = (cv::Mat_<double>(2, 3) << c, sn, 0, -sn, c, 0);
    cv::Mat out;
    for (auto _ : state) {
        cv::warpAffine(page, out, m, page.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(out.data);
    }
    state.SetLabel("one thread");
}
BENCHMARK(BM_OpenCvWarpAffineA4Colour3Degrees)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
