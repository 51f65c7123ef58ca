// Contour tracing and flag closing on an A4 300-dpi mask, and punch-hole removal on an
// A4 300-dpi colour page with four holes; OpenCV peers in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imagelib/cleanup/punch_hole_removal.h"
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/contour_tracing.h"
#include "imagelib/utilkit/kit_masks.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times contour tracing, flag closing and punch-hole removal on generated A4 pages, with OpenCV
// peers when PELVOX_BENCH_OPENCV is defined. The page generators use fixed seeds, so a benchmark
// and its peer work on the same picture although each builds its own copy. Pages are built before
// the timing loops, while results are created and released inside them. The peer for the holes
// stops at finding circles, whereas the toolkit's call hands back a page, so those two times do
// not cover the same work.
constexpr int kW = 2480, kH = 3508;

// Text-like blobs: short strokes in lines, as an edge mask of a printed page looks.
std::vector<uint8_t> A4Mask()
{
    std::vector<uint8_t> m(size_t(kW) * kH, 0);
    std::mt19937 rng(46);
    for (int y = 100; y < kH - 100; y += 60)
        for (int x = 150; x < kW - 150; x += 14)
            if (rng() % 5) {
                // Strokes are 4 to 11 wide in cells of 14 and 18 to 31 high in lines of 60. At
                // least 3 blank columns and 29 blank rows therefore part any two, so none merge.
                const int w = 4 + int(rng() % 8), h = 18 + int(rng() % 14);
                for (int yy = y; yy < y + h; ++yy)
                    for (int xx = x; xx < x + w; ++xx) m[size_t(yy) * kW + xx] = 255;
            }
    return m;
}

// White paper, dark text bands and four 6 mm holes showing a dark backing.
std::vector<uint8_t> A4HolePage()
{
    std::vector<uint8_t> page(size_t(kW) * kH * 3, 240);
    std::mt19937 rng(47);
    for (int y = 300; y < kH - 300; y += 60)
        for (int x = 400; x < kW - 300; ++x)
            if ((x * 7 + y) % 23 < 4 && rng() % 3)
                for (int k = 0; k < 20; ++k) {
                    uint8_t* p = &page[(size_t(y + k) * kW + x) * 3];
                    p[0] = p[1] = p[2] = 30;
                }
    // 6 mm at 300 dpi is about 71 px; a radius of 36 around a centre pixel spans 73.
    const int r = 36;
    // With the centre at x = 100 the holes cover columns 64 to 136, clear of the text, which
    // starts at 400.
    for (int cy : {700, 1450, 2050, 2800})
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = 100 - r; x <= 100 + r; ++x)
                if ((x - 100) * (x - 100) + (y - cy) * (y - cy) <= r * r) {
                    uint8_t* p = &page[(size_t(y) * kW + x) * 3];
                    p[0] = p[1] = p[2] = 45;
                }
    return page;
}

void BM_TraceContours_Ours(benchmark::State& state)
{
    std::vector<uint8_t> mask = A4Mask();
    for (auto _ : state) {
        // Set-up and release are timed on purpose of comparison: the peer also builds its contour
        // vectors inside its loop.
        SCContourSet set;
        scInitContourSet(&set, int64_t(kW) * kH, 1024, 1024);
        benchmark::DoNotOptimize(scFindContours(mask.data(), kW, kH, 1, &set));
        state.counters["contours"] = double(set.outerCount + set.innerCount);
        scFreeContourSet(&set);
    }
}
BENCHMARK(BM_TraceContours_Ours)->Unit(benchmark::kMillisecond);

void BM_CloseFlag_Ours(benchmark::State& state)
{
    std::vector<uint8_t> mask = A4Mask();
    // The flag routines get a 0/1 mask, while the OpenCV peer keeps 0/255.
    for (auto& v : mask) v = v ? 1 : 0;
    for (auto _ : state) {
        ikDilateFlag(mask.data(), kW, kH, 1, 1, 1, nullptr);
        ikErodeFlag(mask.data(), kW, kH, 1, 1, 1, nullptr);
    }
}
BENCHMARK(BM_CloseFlag_Ours)->Unit(benchmark::kMillisecond);

void BM_PunchHoleRemoval_Ours(benchmark::State& state)
{
    const std::vector<uint8_t> page = A4HolePage();
    for (auto _ : state) {
        // The result comes back through out and is freed in the same iteration, so pages do not
        // pile up.
        uint8_t* out = nullptr;
        benchmark::DoNotOptimize(phrPunchHoleRemoval(page.data(), kW, kH, 300, 4, 255, 255, 255, 50, &out));
        FreeMemory(out);
    }
}
BENCHMARK(BM_PunchHoleRemoval_Ours)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_TraceContours_OpenCV(benchmark::State& state)
{
    std::vector<uint8_t> mask = A4Mask();
    for (auto _ : state) {
        cv::Mat m(kH, kW, CV_8UC1, mask.data());
        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        // RETR_CCOMP returns outer and hole borders alike, so the count is comparable with
        // outerCount + innerCount. CHAIN_APPROX_NONE keeps every border point.
        cv::findContours(m, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        state.counters["contours"] = double(contours.size());
    }
}
BENCHMARK(BM_TraceContours_OpenCV)->Unit(benchmark::kMillisecond);

void BM_CloseFlag_OpenCV(benchmark::State& state)
{
    std::vector<uint8_t> mask = A4Mask();
    cv::Mat m(kH, kW, CV_8UC1, mask.data());
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : state) {
        // Working in place does not change the load between iterations: the narrowest gap of 3
        // columns shrinks to 1 under dilation and returns to 3 under erosion, so the mask ends as
        // it began.
        cv::dilate(m, m, kernel);
        cv::erode(m, m, kernel);
    }
}
BENCHMARK(BM_CloseFlag_OpenCV)->Unit(benchmark::kMillisecond);

// The peer's hole search: a Hough-circle pass over the 200-dpi gray page.
void BM_HoughCircles_OpenCV(benchmark::State& state)
{
    const std::vector<uint8_t> page = A4HolePage();
    cv::Mat rgb(kH, kW, CV_8UC3, const_cast<uint8_t*>(page.data())), gray, small;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    for (auto _ : state) {
        // Two thirds of 300 dpi is 200, giving 1653 x 2338. The gray conversion is done once
        // beforehand and is not timed.
        cv::resize(gray, small, cv::Size(kW * 2 / 3, kH * 2 / 3), 0, 0, cv::INTER_NEAREST);
        std::vector<cv::Vec3f> circles;
        // A hole of radius 36 becomes 24 here, inside the 15 to 40 search range. The nearest
        // centres are 400 px apart, far above the minimum distance of 40.
        cv::HoughCircles(small, circles, cv::HOUGH_GRADIENT, 1, 40, 100, 30, 15, 40);
        state.counters["circles"] = double(circles.size());
    }
}
BENCHMARK(BM_HoughCircles_OpenCV)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
