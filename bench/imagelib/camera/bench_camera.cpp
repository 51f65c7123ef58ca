// A 4000 x 3000 photo of a 3000 x 2200 page with text rows, turned by 3 degrees on a
// darker desk. Counters give the cut size beside the page's true size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/imagelib/camera/photo_scene.h"
#include "imagelib/camera/camera_entries.h"
#include "imagelib/services/allocator.h"

#ifdef PELVOX_BENCH_OPENCV
#include "bench/imagelib/camera/opencv_page_rect.h"
#endif

namespace {

// Times two camera crop entries, and OpenCV's rectangle search when it is built in, on one
// synthetic photo made from this scene without keystone. The photo is shared, so times and cut
// sizes can be compared directly.
const PhotoScene kScene{4000, 3000, 3000, 2200, 3.0, 0.0, 0};

const std::vector<uint8_t>& Photo()
{
    // Built on the first call, which each benchmark makes before its loop, so rendering is not
    // timed.
    static const std::vector<uint8_t> img = MakePhoto(kScene).gray;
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
        // Cleared on each pass so that nothing an entry writes here reaches the next one; this
        // small cost is timed.
        std::memset(&ni, 0, sizeof ni);
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.ScanMode = 2;
        ni.OutImage.AutoCrop = 1;
        if (Entry(img.data(), kScene.photoW, kScene.photoH, 300, &out, &w, &h, &ni) != 0)
            state.SkipWithError("crop failed");
    }
    FreeMemory(out);
    state.counters["cut_w"] = w;
    state.counters["cut_h"] = h;
    state.counters["page_w"] = kScene.pageW;
    state.counters["page_h"] = kScene.pageH;
}
BENCHMARK_TEMPLATE(BM_CameraCrop, CropDeskewForCameraFindArea)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CameraCrop, CropDeskewForCameraFindArea2)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
// Otsu threshold, outer contours, the largest one's minimum-area rectangle.
void BM_OpenCvContoursMinAreaRect(benchmark::State& state)
{
    const std::vector<uint8_t>& img = Photo();
    cv::RotatedRect box;
    for (auto _ : state) box = OpenCvPageRect(img.data(), kScene.photoW, kScene.photoH);
    // OpenCV may name either side the width: a box of 2200 x 3000 is reported as 3000 x 2200, in
    // line with the page's long side.
    const bool wide = box.size.width >= box.size.height;
    state.counters["cut_w"] = wide ? box.size.width : box.size.height;
    state.counters["cut_h"] = wide ? box.size.height : box.size.width;
    // The angle is not adjusted when the sides are swapped, so it can be 90 degrees away from the
    // page's turn.
    state.counters["angle"] = box.angle;
}
BENCHMARK(BM_OpenCvContoursMinAreaRect)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
BENCHMARK_MAIN();
