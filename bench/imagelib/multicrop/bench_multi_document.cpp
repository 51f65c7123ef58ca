// Finding the documents of rendered flatbed pages (black lid): time per page and, as
// counters, documents found, false documents, angle and corner errors against the
// page truth, beside OpenCV's outer contours with minAreaRect.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "imagelib/interface/services/allocator.h"
#include "imagelib/multicrop/background_mark.h"
#include "imagelib/multicrop/boundary_following.h"
#include "imagelib/multicrop/detection_image.h"
#include "tests/pages/synth/page_families.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using pelvox::synth::GeneratedPage;

constexpr double kPi = 3.141592653589793;

struct Truth {
  double cx, cy, degrees;
  double corner[4][2];
};

struct Found {
  double cx, cy, degrees;  // counter-clockwise on the screen
  double corner[4][2];
};

struct TestPage {
  GeneratedPage page;
  std::vector<uint8_t> gray;
  std::vector<Truth> truth;
};

std::vector<TestPage>& Pages() {
  static std::vector<TestPage> pages = [] {
    std::vector<TestPage> out;
    for (int index = 0; index < 12; index += 3) {  // every third page lies on the black lid
      pelvox::synth::PageRequest req;
      req.family = pelvox::synth::Family::kMultiDocument;
      req.salt = 7;
      req.index = index;
      TestPage t{pelvox::synth::MakePage(req), {}, {}};
      const auto& p = t.page;
      t.gray.resize(size_t(p.width) * p.height);
      for (size_t i = 0; i < t.gray.size(); ++i) {
        if (!p.colour) t.gray[i] = p.pixels[i];
        else t.gray[i] = std::max({p.pixels[3 * i], p.pixels[3 * i + 1], p.pixels[3 * i + 2]});
      }
      std::vector<double> angles;
      for (const auto& [key, values] : p.truth) {
        std::istringstream in(values);
        if (key.rfind("document.", 0) == 0) {
          Truth tr{};
          for (auto& c : tr.corner) in >> c[0] >> c[1];
          for (auto& c : tr.corner) tr.cx += c[0] / 4, tr.cy += c[1] / 4;
          t.truth.push_back(tr);
        } else if (key.rfind("angle.", 0) == 0) {
          double a;
          in >> a;
          angles.push_back(a);
        }
      }
      for (size_t k = 0; k < t.truth.size() && k < angles.size(); ++k) t.truth[k].degrees = angles[k];
      out.push_back(std::move(t));
    }
    return out;
  }();
  return pages;
}

std::vector<Found> DetectOurs(const TestPage& t) {
  const auto& p = t.page;
  uint8_t* scale = nullptr;
  uint64_t sw, sh, mem = 0, maxMem = 0;
  double rx, ry;
  const uint16_t dpi = static_cast<uint16_t>(p.dpi);
  std::vector<Found> found;
  if (MCDScaleImage(t.gray.data(), p.width, p.height, dpi, dpi, &scale, &sw, &sh, &rx, &ry, &mem) != 0) return found;
  const uint64_t lw = sw + 2, lh = sh + 2;
  std::vector<uint8_t> mark(lw * lh, 0), dil(lw * lh), ero(lw * lh), labels(lw * lh);
  if (MCDMarkBackground(scale, sw, sh, mark.data(), 0) == 0) {
    MCDDilation(mark.data(), lw, lh, dil.data());
    MCDErosion(dil.data(), lw, lh, ero.data());
    McdPage page;
    page.ScaleRatio_X = rx;
    page.ScaleRatio_Y = ry;
    page.resolution_X = page.resolution_Y = dpi;
    page.gray_image = t.gray.data();
    page.xsize = p.width;
    page.ysize = p.height;
    McdDocuments docs;
    int32_t n = 0;
    if (MCDBoundaryFollowingAlgorithm(ero.data(), lw, lh, labels.data(), page, &docs, &n, &mem, &maxMem, 0,
                                      scale, sw, sh) == 0) {
      for (int32_t i = 0; i < n; ++i) {
        Found f{};
        for (int k = 0; k < 4; ++k) {
          f.corner[k][0] = docs.point_x[4 * i + k];
          f.corner[k][1] = docs.point_y[4 * i + k];
          f.cx += f.corner[k][0] / 4;
          f.cy += f.corner[k][1] / 4;
        }
        f.degrees = -docs.theta[i] * 180 / kPi;
        found.push_back(f);
      }
    }
    McdFreeDocuments(&docs);
  }
  FreeMemory(scale);
  return found;
}

#ifdef PELVOX_BENCH_OPENCV
std::vector<Found> DetectOpenCv(const TestPage& t) {
  const auto& p = t.page;
  cv::Mat gray(p.height, p.width, CV_8UC1, const_cast<uint8_t*>(t.gray.data())), bw;
  cv::threshold(gray, bw, 45, 255, cv::THRESH_BINARY);
  cv::morphologyEx(bw, bw, cv::MORPH_OPEN, cv::Mat::ones(3, 3, CV_8U));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<Found> found;
  const double minArea = std::pow(p.dpi * 0.4, 2);  // 10 mm square
  for (const auto& c : contours) {
    if (cv::contourArea(c) < minArea) continue;
    const cv::RotatedRect r = cv::minAreaRect(c);
    Found f{r.center.x, r.center.y, 0, {}};
    double a = -r.angle;  // OpenCV turns clockwise on the screen
    while (a > 45) a -= 90;
    while (a < -45) a += 90;
    f.degrees = a;
    cv::Point2f pts[4];
    r.points(pts);
    for (int k = 0; k < 4; ++k) f.corner[k][0] = pts[k].x, f.corner[k][1] = pts[k].y;
    found.push_back(f);
  }
  return found;
}
#endif

// Accuracy against the truth: a truth document is found when a detected centre lies
// within 5 mm of its own; detections left over are false documents.
void Score(benchmark::State& state, std::vector<Found> (*detect)(const TestPage&)) {
  int truthCount = 0, foundCount = 0, falseCount = 0;
  double angleSum = 0, angleMax = 0, cornerSum = 0, cornerMax = 0;
  int angleN = 0;
  for (const TestPage& t : Pages()) {
    const std::vector<Found> found = detect(t);
    std::vector<bool> used(found.size(), false);
    const double near = t.page.dpi * 5 / 25.4;
    for (const Truth& tr : t.truth) {
      ++truthCount;
      for (size_t j = 0; j < found.size(); ++j) {
        if (used[j] || std::hypot(found[j].cx - tr.cx, found[j].cy - tr.cy) > near) continue;
        used[j] = true;
        ++foundCount;
        // The truth angle turns clockwise on the screen; compare in one sense.
        const double err = std::fabs(found[j].degrees + tr.degrees);
        angleSum += err;
        angleMax = std::max(angleMax, err);
        ++angleN;
        for (const auto& c : tr.corner) {
          double best = 1e9;
          for (const auto& fc : found[j].corner) best = std::min(best, std::hypot(fc[0] - c[0], fc[1] - c[1]));
          cornerSum += best;
          cornerMax = std::max(cornerMax, best);
        }
        break;
      }
    }
    for (bool u : used) falseCount += !u;
  }
  state.counters["truth"] = truthCount;
  state.counters["found"] = foundCount;
  state.counters["false"] = falseCount;
  state.counters["angle_err_mean_deg"] = angleN ? angleSum / angleN : 0;
  state.counters["angle_err_max_deg"] = angleMax;
  state.counters["corner_err_mean_px"] = angleN ? cornerSum / (4 * angleN) : 0;
  state.counters["corner_err_max_px"] = cornerMax;
}

void BM_MultiCropDetection(benchmark::State& state) {
  const TestPage& t = Pages()[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(DetectOurs(t));
  state.SetLabel(std::to_string(t.page.width) + "x" + std::to_string(t.page.height) + "@" +
                 std::to_string(t.page.dpi));
}
BENCHMARK(BM_MultiCropDetection)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_MultiCropAccuracy(benchmark::State& state) {
  for (auto _ : state) Score(state, DetectOurs);
}
BENCHMARK(BM_MultiCropAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_OpenCvContours(benchmark::State& state) {
  const TestPage& t = Pages()[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(DetectOpenCv(t));
}
BENCHMARK(BM_OpenCvContours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_OpenCvAccuracy(benchmark::State& state) {
  for (auto _ : state) Score(state, DetectOpenCv);
}
BENCHMARK(BM_OpenCvAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
