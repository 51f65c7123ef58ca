// The clean-up engines on an A4 300-dpi page, one thread: unsharp mask, dot removal r = 1,
// gray quality and punch-hole removal (also on a small page crowded with hole-sized
// shapes along its edges), beside OpenCV (filter2D with the same kernel, Gaussian blur,
// component-area filter, median) and ImageMagick's -unsharp run as a process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/imagelib/cleanup/a4_pages.h"
#include "imagelib/cleanup/dot_removal.h"
#include "imagelib/cleanup/filter_entries.h"
#include "imagelib/cleanup/filter_settings.h"
#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/cleanup/punch_hole_removal.h"
#include "imagelib/services/allocator.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const std::vector<uint8_t>& Gray()
{
    // Built on first use and kept for the whole run; the benchmarks touch it before their timed
    // loops, so drawing the page is not measured there.
    static const std::vector<uint8_t> page = A4GrayPage();
    return page;
}

const std::vector<uint8_t>& Bits()
{
    // The 20000 positions are drawn independently, so some may coincide or fall on strokes; the
    // count is an upper limit on new dots.
    static const std::vector<uint8_t> bits = A4DottedBits(Gray(), 20000);
    return bits;
}

void BM_UnsharpMask_Ours(benchmark::State& state)
{
    // The output buffer is allocated before the loop, which keeps its allocation out of the
    // measured time.
    std::vector<uint8_t> out(Gray().size());
    uint8_t* dst = out.data();
    int64_t status = 0;
    for (auto _ : state)
        fUnsharpMask(Gray().data(), &dst, 8, 0, kA4Width, kA4Height, kA4Width, 300, 300, 8, &status);
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_UnsharpMask_Ours)->Unit(benchmark::kMillisecond);

void BM_DotRemoval_Ours(benchmark::State& state)
{
    uint8_t* out = nullptr;
    for (auto _ : state) bwDespeckle(Bits().data(), &out, kA4Width, kA4Height, 1, 1, kDotRemovalBW, 1);
    FreeMemory(out);
}
BENCHMARK(BM_DotRemoval_Ours)->Unit(benchmark::kMillisecond);

void BM_PhotoGray_Ours(benchmark::State& state)
{
    std::vector<uint8_t> out(Gray().size());
    for (auto _ : state) PhotoGray(out.data(), Gray().data(), kA4Width, kA4Height);
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_PhotoGray_Ours)->Unit(benchmark::kMillisecond);

// The gray page with three 6-mm holes near its left edge, the backing seen through them
// dark.
const std::vector<uint8_t>& Holed()
{
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p = Gray();
        // At 300 dpi a radius of 36 pixels gives a hole 72 pixels across, 72 / 300 * 25.4 = 6.1
        // mm.
        const int r = 36;
        // The middle hole sits at half the page height, 3508 / 2 = 1754, and the others lie 1154
        // rows above and below it.
        for (int cy : {600, 1754, 2908})
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = 90 - r; x <= 90 + r; ++x)
                    if ((x - 90) * (x - 90) + (y - cy) * (y - cy) <= r * r) p[size_t(y) * kA4Width + x] = 40;
        return p;
    }();
    return page;
}

void PunchHoles(benchmark::State& state, const uint8_t* page, int width, int height, uint16_t dpi, uint8_t mode)
{
    // The benchmark argument is the backing level, 0 or 255 as registered below, and is passed for
    // all three backing values.
    const uint8_t backing = uint8_t(state.range(0));
    uint8_t* out = nullptr;
    for (auto _ : state) {
        phrPunchHoleRemoval(page, width, height, dpi, mode, backing, backing, backing, 50, &out);
        // Each pass gets a null pointer and frees its own result, so results don't pile up and a
        // released pointer is never handed back in. The release is part of the measured time.
        FreeMemory(out);
        out = nullptr;
    }
}

void BM_PunchHoleRemoval_Ours(benchmark::State& state)
{
    PunchHoles(state, Holed().data(), kA4Width, kA4Height, 300, 2);
}
BENCHMARK(BM_PunchHoleRemoval_Ours)->Arg(0)->Arg(255)->Unit(benchmark::kMillisecond);

// The picture under the export fuzzer's pages, colour, 193 x 196 at 75 dpi.
void BM_PunchHoleRemoval_CrowdedEdges(benchmark::State& state)
{
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(size_t(193) * 3 * 196);
        // The pattern alternates every 24 bytes, or 8 pixels, and flips every 16 rows. A row is
        // 579 bytes, 3 more than a multiple of 48, so the stripes slip one pixel to the left on
        // each row. Pixels start at multiples of 3 and so do the stripes, which keeps the three
        // channels of a pixel equal.
        for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i / (193 * 3) / 16 + i / 24) & 1 ? 230 : 30);
        return p;
    }();
    PunchHoles(state, page.data(), 193, 196, 75, 4);
}
BENCHMARK(BM_PunchHoleRemoval_CrowdedEdges)->Arg(0)->Arg(255)->Unit(benchmark::kMillisecond);

// ImageMagick as a process on the page file: reading alone, and reading with -unsharp;
// the difference is the filter's time.
std::string PageFile()
{
    // Written once per process. If the file can't be opened the path is still returned, and the
    // failure shows up later as a failing convert command.
    static const std::string path = [] {
        std::string p = "/tmp/pelvox-bench-cleanup-a4.pgm";
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fprintf(f, "P5\n%u %u\n255\n", kA4Width, kA4Height);
            std::fwrite(Gray().data(), 1, Gray().size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

void RunMagick(benchmark::State& state, const std::string& operation)
{
    // One thread matches the other benchmarks, and the null: output discards the result so that no
    // encoding or writing is timed. Building the command here also writes the page file before the
    // loop starts.
    const std::string command = "convert -limit thread 1 " + PageFile() + " " + operation + " null: 2>/dev/null";
    // The shell lookup runs ahead of the timed loop, so a machine without the tool reports a
    // skipped benchmark instead of timing failed launches.
    if (std::system("command -v convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("ImageMagick not installed");
        return;
    }
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
}
void BM_ImageMagick_ReadOnly(benchmark::State& state) { RunMagick(state, ""); }
void BM_ImageMagick_Unsharp(benchmark::State& state) { RunMagick(state, "-unsharp 0x2+0.8+0.1"); }
void BM_ImageMagick_AutoLevel(benchmark::State& state) { RunMagick(state, "-auto-level"); }
// A fixed count of three keeps these runs short, since each iteration starts a process and reads
// the page again.
BENCHMARK(BM_ImageMagick_ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageMagick_Unsharp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageMagick_AutoLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef PELVOX_BENCH_OPENCV
// The header only points at the static page, so making one per iteration copies no pixels. The
// const_cast is there for the constructor; the matrix must be used as input only.
cv::Mat GrayMat() { return cv::Mat(int(kA4Height), int(kA4Width), CV_8UC1, const_cast<uint8_t*>(Gray().data())); }

// The same 9 x 9 kernel as ours at 300 dpi, in floating point.
void BM_Filter2D_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    int32_t k[kFilterMaxTaps], side, h, count;
    fGetFixedFilter(k, &side, &h, &count, kFilterWeighted, 4, 12);
    cv::Mat kernel(side, side, CV_32F);
    // The integer weights carry 12 fractional bits, the last argument above, so dividing by 2^12 =
    // 4096 restores their real values. The flat index i becomes row i / side and column i % side.
    for (int i = 0; i < count; ++i) kernel.at<float>(i / side, i % side) = float(k[i]) / 4096.0f;
    cv::Mat out;
    for (auto _ : state) cv::filter2D(GrayMat(), out, -1, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
}
BENCHMARK(BM_Filter2D_OpenCV)->Unit(benchmark::kMillisecond);

void BM_GaussianUnsharp_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat blurred, out;
    for (auto _ : state) {
        cv::GaussianBlur(GrayMat(), blurred, {9, 9}, 2.0, 2.0, cv::BORDER_REPLICATE);
        // 1.8 * page - 0.8 * blurred equals page + 0.8 * (page - blurred). A pixel of 100 with a
        // blurred value of 120 becomes 180 - 96 = 84; results outside 0 to 255 saturate.
        cv::addWeighted(GrayMat(), 1.8, blurred, -0.8, 0, out);
    }
}
BENCHMARK(BM_GaussianUnsharp_OpenCV)->Unit(benchmark::kMillisecond);

cv::Mat BitsAsBytes()
{
    const size_t row = (kA4Width + 7) / 8;
    cv::Mat m(int(kA4Height), int(kA4Width), CV_8UC1);
    // The packed page stores black as 0, while OpenCV's component labelling takes non-zero pixels
    // as foreground, so black becomes 255 here.
    for (uint32_t y = 0; y < kA4Height; ++y)
        for (uint32_t x = 0; x < kA4Width; ++x)
            m.at<uint8_t>(int(y), int(x)) = (Bits()[y * row + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    return m;
}

void BM_ComponentAreaFilter_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat ink = BitsAsBytes();
    cv::Mat labels, stats, centroids, out;
    for (auto _ : state) {
        int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
        std::vector<uint8_t> keep(size_t(n), 0);
        // Label 0 is the background and keeps its initial 0, hence the start at 1. An area above 1
        // drops only single pixels with no ink among their eight neighbours.
        for (int i = 1; i < n; ++i) keep[size_t(i)] = stats.at<int>(i, cv::CC_STAT_AREA) > 1 ? 255 : 0;
        out.create(ink.size(), CV_8UC1);
        // A matrix that OpenCV allocates itself has no gaps between rows, so one pointer can walk
        // both images from end to end.
        const int* label = labels.ptr<int>(0);
        uint8_t* o = out.ptr<uint8_t>(0);
        for (size_t i = 0, n = size_t(labels.rows) * size_t(labels.cols); i < n; ++i) o[i] = keep[size_t(label[i])];
    }
}
BENCHMARK(BM_ComponentAreaFilter_OpenCV)->Unit(benchmark::kMillisecond);

void BM_Median3_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat ink = BitsAsBytes();
    cv::Mat out;
    // On an image of only 0 and 255 the 3 x 3 median is a majority vote: a pixel ends as ink when
    // at least 5 of the 9 are ink.
    for (auto _ : state) cv::medianBlur(ink, out, 3);
}
BENCHMARK(BM_Median3_OpenCV)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
