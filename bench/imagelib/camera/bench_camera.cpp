// A 4000 x 3000 photo of a 3000 x 2200 page with text rows, turned by 3 degrees on a
// darker desk. Counters give the cut size beside the page's true size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imagelib/camera/camera_entries.h"
#include "imagelib/interface/services/allocator.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int32_t kW = 4000, kH = 3000, kPageW = 3000, kPageH = 2200;
constexpr double kDegrees = 3.0;

const std::vector<uint8_t>& Photo()
{
    static const std::vector<uint8_t> img = [] {
        std::vector<uint8_t> p(size_t(kW) * kH);
        const double r = kDegrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const double dx = x - kW / 2.0, dy = y - kH / 2.0;
                const double u = c * dx + s * dy + kPageW / 2.0, v = -s * dx + c * dy + kPageH / 2.0;
                uint8_t g = uint8_t(60 + ((x * 7 + y * 13) % 23));  // textured desk
                if (u >= 0 && v >= 0 && u < kPageW && v < kPageH) {
                    const bool text = u > 200 && u < kPageW - 200 && v > 200 && v < kPageH - 200 &&
                                      int(v) % 60 < 18 && int(u) % 37 < 30;
                    g = text ? 30 : 228;
                }
                p[size_t(y) * kW + x] = g;
            }
        return p;
    }();
    return img;
}

template <int32_t (*Entry)(const uint8_t*, int32_t, int32_t, uint16_t, uint8_t**, int32_t*, int32_t*, NIDATA*)>
void BM_CameraCrop(benchmark::State& state)
{
    const std::vector<uint8_t>& img = Photo();
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        NIDATA ni;
        std::memset(&ni, 0, sizeof ni);
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.ScanMode = 2;
        ni.OutImage.AutoCrop = 1;
        if (Entry(img.data(), kW, kH, 300, &out, &w, &h, &ni) != 0) state.SkipWithError("crop failed");
    }
    FreeMemory(out);
    state.counters["cut_w"] = w;
    state.counters["cut_h"] = h;
    state.counters["page_w"] = kPageW;
    state.counters["page_h"] = kPageH;
}
BENCHMARK_TEMPLATE(BM_CameraCrop, CropDeskewForCameraFindArea)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CameraCrop, CropDeskewForCameraFindArea2)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
// Otsu threshold, outer contours, the largest one's minimum-area rectangle.
void BM_OpenCvContoursMinAreaRect(benchmark::State& state)
{
    const std::vector<uint8_t>& img = Photo();
    const cv::Mat src(kH, kW, CV_8UC1, const_cast<uint8_t*>(img.data()));
    cv::RotatedRect box;
    for (auto _ : state) {
        cv::Mat bw;
        cv::threshold(src, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        double most = 0;
        for (const auto& c : contours) {
            const double a = cv::contourArea(c);
            if (a > most) most = a, box = cv::minAreaRect(c);
        }
    }
    const bool wide = box.size.width >= box.size.height;
    state.counters["cut_w"] = wide ? box.size.width : box.size.height;
    state.counters["cut_h"] = wide ? box.size.height : box.size.width;
    state.counters["angle"] = box.angle;
}
BENCHMARK(BM_OpenCvContoursMinAreaRect)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
BENCHMARK_MAIN();
