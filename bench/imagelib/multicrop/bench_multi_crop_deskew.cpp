// MultiCropDeskew with option 0 (every document cut out and deskewed) on an A4 300-dpi
// colour page carrying 1 to 4 skewed documents on a black lid, beside the same job done
// with OpenCV: threshold, outer contours, minAreaRect and one warpAffine per document.
// The DeskewCrop export over the same pages as a caller drives it (every document
// fetched), also with each document turned upright by the orientation engine, and at
// 600 dpi. Counters: documents delivered.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imagelib/orientation/orientation_entry.h"
#include "veltro/page_output_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "veltro/deskew_crop_exports.h"
#include "imagelib/multicrop/multi_crop_deskew.h"
#include "imagelib/multicrop/result_store.h"
#include "tests/imagelib/multicrop/page_fixture.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr uint64_t kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi

struct ColourPage {
  std::vector<uint8_t> rgb;
};

// Documents in the page's quarters: a photo, a card, a receipt and an A7 note; scale 2
// gives the page at 600 dpi.
const ColourPage& PageWith(int documents, int scale = 1) {
  static std::vector<ColourPage> pages(10);
  ColourPage& p = pages[documents + 5 * (scale - 1)];
  if (p.rgb.empty()) {
    std::vector<mcd_test::Doc> all{{620, 877, 1050, 750, 3.0},
                                   {1860, 877, 1011, 638, -5.0},
                                   {620, 2631, 600, 1300, 8.0},
                                   {1860, 2631, 874, 1240, -1.5}};
    for (mcd_test::Doc& d : all) d.cx *= scale, d.cy *= scale, d.width *= scale, d.height *= scale;
    const mcd_test::Page gray =
        mcd_test::Render(kWidth * scale, kHeight * scale, static_cast<uint16_t>(300 * scale),
                         std::vector<mcd_test::Doc>(all.begin(), all.begin() + documents), 14);
    p.rgb.reserve(gray.gray.size() * 3);
    for (size_t i = 0; i < gray.gray.size(); ++i) {
      const uint8_t v = gray.gray[i];  // a warm tint on the documents, texture on both
      const uint8_t n = static_cast<uint8_t>((i * 2654435761u >> 28) & 7);
      p.rgb.insert(p.rgb.end(), {static_cast<uint8_t>(v + n), static_cast<uint8_t>(v > 100 ? v - 10 + n : v + n),
                                 static_cast<uint8_t>(v > 100 ? v - 25 + n : v + n)});
    }
  }
  return p;
}

void BM_MultiCropDeskew(benchmark::State& state) {
  const int documents = static_cast<int>(state.range(0));
  const ColourPage& page = PageWith(documents);
  int32_t delivered = 0;
  for (auto _ : state) {
    McdResultStore store;
    NIDATA nidata{};
    nidata.InImage.ScanMode = 4;
    const int32_t result = MultiCropDeskew(kWidth, kHeight, page.rgb.data(), 4, 300, 300, 2, 2, 2, 2, 12.7, 0, 255,
                                           255, 255, 255, 0x80, 0, 0, &store.images, &store.width, &store.height,
                                           &delivered, &store.angle, 0, 0, 0, 0, &nidata, &store.x_point,
                                           &store.y_point);
    if (result != 0) state.SkipWithError("MultiCropDeskew failed");
    store.count = delivered;
    McdFreeStore(&store);
  }
  state.counters["documents"] = delivered;
}
BENCHMARK(BM_MultiCropDeskew)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// DeskewCrop and GetMultipleImage until every document is fetched. Rotate 1 deskews
// each document, Rotate 2 also turns each upright with the orientation engine.
void RunDeskewCrop(benchmark::State& state, uint8_t rotate, int scale) {
  const int documents = static_cast<int>(state.range(0));
  const ColourPage& page = PageWith(documents, scale);
  InstallOrientationHooks(AOMainProc, AOAuxProc);
  int delivered = 0;
  for (auto _ : state) {
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = static_cast<uint32_t>(kWidth * scale);
    ni.InImage.Line = static_cast<uint32_t>(kHeight * scale);
    ni.InImage.BytesPerLine = ni.InImage.Pixel * 3;
    ni.InImage.XRes = ni.InImage.YRes = static_cast<uint16_t>(300 * scale);
    ni.OutImage.AutoCrop = 0x80;
    ni.OutImage.Rotate = rotate;
    void* out = nullptr;
    int64_t status = 0;
    delivered = 0;
    int64_t msg = DeskewCrop(page.rgb.data(), &out, &ni, nullptr, &status);
    if (msg != 0) state.SkipWithError("DeskewCrop failed");
    for (; msg == 0; msg = GetMultipleImage(nullptr, &out, &ni, nullptr, &status)) ++delivered;
    FreeMemory(out);
  }
  state.counters["documents"] = delivered;
}

void BM_DeskewCrop(benchmark::State& state) { RunDeskewCrop(state, 1, 1); }
void BM_DeskewCropUpright(benchmark::State& state) { RunDeskewCrop(state, 2, 1); }
void BM_DeskewCrop600Dpi(benchmark::State& state) { RunDeskewCrop(state, 1, 2); }
BENCHMARK(BM_DeskewCrop)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewCropUpright)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewCrop600Dpi)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_OpenCvCropDeskew(benchmark::State& state) {
  const int documents = static_cast<int>(state.range(0));
  const ColourPage& page = PageWith(documents);
  cv::setNumThreads(1);  // one core, as ours runs
  cv::Mat rgb(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(page.rgb.data()));
  size_t delivered = 0;
  for (auto _ : state) {
    cv::Mat gray, bw;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::threshold(gray, bw, 45, 255, cv::THRESH_BINARY);
    cv::morphologyEx(bw, bw, cv::MORPH_OPEN, cv::Mat::ones(3, 3, CV_8U));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Mat> outputs;
    for (const auto& c : contours) {
      if (cv::contourArea(c) < 300.0 * 300.0) continue;
      const cv::RotatedRect r = cv::minAreaRect(c);
      cv::Mat turn = cv::getRotationMatrix2D(r.center, r.angle, 1.0);
      turn.at<double>(0, 2) += r.size.width / 2 - r.center.x;
      turn.at<double>(1, 2) += r.size.height / 2 - r.center.y;
      cv::Mat out;
      cv::warpAffine(rgb, out, turn, r.size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
      outputs.push_back(out);
    }
    delivered = outputs.size();
    benchmark::DoNotOptimize(outputs.data());
  }
  state.counters["documents"] = static_cast<double>(delivered);
}
BENCHMARK(BM_OpenCvCropDeskew)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
