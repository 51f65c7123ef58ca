// Finding the documents of rendered flatbed pages (black lid): time per page and, as
// counters, documents found (overlap with the truth at least 0.9), false documents,
// angle and corner errors, beside OpenCV's outer contours with minAreaRect. Two sets: the
// generator's multi-document family and the wider flatbed layouts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "bench/imagelib/multicrop/flatbed_layouts.h"
#include "bench/imagelib/multicrop/quad_overlap.h"
#include "imagelib/services/allocator.h"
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

// Score reads the truth angle as clockwise on the screen, the opposite sense to Found, and so adds
// the two angles to get their difference.
struct Truth {
  double degrees;
  double corner[4][2];
};

struct Found {
  double degrees;  // counter-clockwise on the screen
  double corner[4][2];
};

struct TestPage {
  GeneratedPage page;
  std::vector<uint8_t> gray;
  std::vector<Truth> truth;
};

// The gray page the engine sees, and the truth lines read back.
TestPage Prepare(GeneratedPage page) {
  // The page is moved into t, so from here on it is read through t.page and no longer through the
  // parameter.
  TestPage t{std::move(page), {}, {}};
  const auto& p = t.page;
  t.gray.resize(size_t(p.width) * p.height);
  if (p.colour) {
    NIDATA nidata{};
    nidata.InImage.ScanMode = kModeRGB;
    MCDRGBToGray(p.pixels.data(), p.width, p.height, t.gray.data(), &nidata);
  } else {
    t.gray = p.pixels;
  }
  // Document and angle lines are gathered apart and paired by position; the number after the dot
  // in the key is not read. A document without an angle line keeps 0 degrees.
  std::vector<double> angles;
  for (const auto& [key, values] : p.truth) {
    std::istringstream in(values);
    if (key.rfind("document.", 0) == 0) {
      Truth tr{};
      for (auto& c : tr.corner) in >> c[0] >> c[1];
      t.truth.push_back(tr);
    } else if (key.rfind("angle.", 0) == 0) {
      double a;
      in >> a;
      angles.push_back(a);
    }
  }
  for (size_t k = 0; k < t.truth.size() && k < angles.size(); ++k) t.truth[k].degrees = angles[k];
  return t;
}

// Every third page of the family lies on the black lid.
std::vector<TestPage>& FamilyPages() {
  // Built by whichever benchmark asks first and then kept for the whole run, so the timing and
  // accuracy benchmarks see the same pages.
  static std::vector<TestPage> pages = [] {
    std::vector<TestPage> out;
    // Indices 0, 3, ... 69 give 24 pages.
    for (int index = 0; index < 72; index += 3) {
      pelvox::synth::PageRequest req;
      req.family = pelvox::synth::Family::kMultiDocument;
      req.salt = 7;
      req.index = index;
      out.push_back(Prepare(pelvox::synth::MakePage(req)));
    }
    return out;
  }();
  return pages;
}

std::vector<TestPage>& LayoutPages() {
  static std::vector<TestPage> pages = [] {
    std::vector<TestPage> out;
    for (int index = 0; index < kFlatbedLayouts; ++index) out.push_back(Prepare(MakeFlatbedLayout(index)));
    return out;
  }();
  return pages;
}

std::vector<TestPage>& PageSet(int which) { return which == 0 ? FamilyPages() : LayoutPages(); }

// Runs the detection steps in order: scale the page down, mark the background, clean the mark,
// follow the boundaries. A failing step gives an empty list, which Score then counts as missed
// documents.
std::vector<Found> DetectOurs(const TestPage& t) {
  const auto& p = t.page;
  uint8_t* scale = nullptr;
  uint64_t sw, sh, mem = 0, maxMem = 0;
  double rx, ry;
  const uint16_t dpi = static_cast<uint16_t>(p.dpi);
  std::vector<Found> found;
  if (MCDScaleImage(t.gray.data(), p.width, p.height, dpi, dpi, &scale, &sw, &sh, &rx, &ry, &mem) != 0) return found;
  // The mark planes are two pixels wider and higher than the scaled image: 300 x 400 gives 302 x
  // 402. Calls on the planes take lw and lh, calls on the scaled image sw and sh; mixing them
  // would shear the rows.
  const uint64_t lw = sw + 2, lh = sh + 2;
  std::vector<uint8_t> mark(lw * lh, 0), dil(lw * lh), ero(lw * lh), labels(lw * lh);
  if (MCDMarkBackground(scale, sw, sh, mark.data(), 0) == 0) {
    // Dilation before erosion closes small gaps in the mark; the other order would remove small
    // marks instead.
    MCDDilation(mark.data(), lw, lh, dil.data());
    MCDErosion(dil.data(), lw, lh, ero.data());
    McdPage page;
    // The ratios go along with the full-size gray page because the corners that come back are
    // compared with the truth in page pixels, without any scaling here.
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
          // Corners lie flat, four to a document: corner 1 of document 2 is at index 9.
          f.corner[k][0] = docs.point_x[4 * i + k];
          f.corner[k][1] = docs.point_y[4 * i + k];
        }
        // Radians to degrees with the sign turned to Found's sense: a theta of 0.1 becomes -5.73.
        f.degrees = -docs.theta[i] * 180 / kPi;
        found.push_back(f);
      }
    }
    // Reached whether or not the boundary following succeeded; found holds its own copies of the
    // corners by now.
    McdFreeDocuments(&docs);
  }
  FreeMemory(scale);
  return found;
}

#ifdef PELVOX_BENCH_OPENCV
std::vector<Found> DetectOpenCv(const TestPage& t) {
  const auto& p = t.page;
  // The Mat wraps the gray pixels without copying them, hence the const_cast; the threshold writes
  // to bw, so the page stays unchanged.
  cv::Mat gray(p.height, p.width, CV_8UC1, const_cast<uint8_t*>(t.gray.data())), bw;
  // Levels above 45 become white. That lies between the layouts' lid (0-35) and the level 88 of
  // their dark papers.
  cv::threshold(gray, bw, 45, 255, cv::THRESH_BINARY);
  cv::morphologyEx(bw, bw, cv::MORPH_OPEN, cv::Mat::ones(3, 3, CV_8U));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<Found> found;
  // At 300 dpi this is 120 x 120 = 14400 square pixels; smaller contours are dropped as specks.
  const double minArea = std::pow(p.dpi * 0.4, 2);  // 10 mm square
  for (const auto& c : contours) {
    if (cv::contourArea(c) < minArea) continue;
    const cv::RotatedRect r = cv::minAreaRect(c);
    Found f{};
    // The rectangle's angle may belong to either pair of sides, so it is folded into -45..45: an
    // OpenCV angle of 85 becomes -85, then 5.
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

// Accuracy against the truth: a truth document is found by the unused detection that
// overlaps it most, when that overlap is at least 0.9; detections left over are false.
void Score(benchmark::State& state, std::vector<Found> (*detect)(const TestPage&), const char* who) {
  int truthCount = 0, foundCount = 0, falseCount = 0;
  double angleSum = 0, angleMax = 0, cornerSum = 0, cornerMax = 0;
  for (const TestPage& t : PageSet(state.range(0))) {
    const std::vector<Found> found = detect(t);
    std::vector<bool> used(found.size(), false);
    for (const Truth& tr : t.truth) {
      ++truthCount;
      int best = -1;
      // Starting at 0.9 makes the threshold and the search for the largest overlap one test; best
      // stays -1 when nothing reaches it.
      double bestIoU = 0.9;
      for (size_t j = 0; j < found.size(); ++j) {
        const double iou = used[j] ? 0 : QuadIoU(tr.corner, found[j].corner);
        if (iou >= bestIoU) bestIoU = iou, best = int(j);
      }
      // A missed document adds nothing to the error sums, so the means and maxima describe found
      // documents alone.
      if (best < 0) {
        std::fprintf(stderr, "%s: %s (%d dpi) missed a document at %.2f degrees\n", who, t.page.name.c_str(),
                     t.page.dpi, tr.degrees);
        continue;
      }
      used[best] = true;
      ++foundCount;
      // The truth angle turns clockwise on the screen; compare in one sense.
      const double err = std::fabs(found[best].degrees + tr.degrees);
      angleSum += err;
      angleMax = std::max(angleMax, err);
      double worstCorner = 0;
      for (const auto& c : tr.corner) {
        // Each truth corner takes the nearest found corner, so the detectors may list their
        // corners in any order.
        double near = 1e9;
        for (const auto& fc : found[best].corner) near = std::min(near, std::hypot(fc[0] - c[0], fc[1] - c[1]));
        cornerSum += near;
        cornerMax = std::max(cornerMax, near);
        worstCorner = std::max(worstCorner, near);
      }
      // Documents beyond the target (0.2 degrees, 2 pixels) are named, angles in the truth's sense.
      if (err > 0.2 || worstCorner > 2)
        std::fprintf(stderr, "%s: %s (%d dpi) document at %.4f degrees found at %.4f: angle off %.3f, corner off %.1f px\n",
                     who, t.page.name.c_str(), t.page.dpi, tr.degrees, -found[best].degrees, err, worstCorner);
    }
    for (bool u : used) falseCount += !u;
  }
  state.counters["truth"] = truthCount;
  state.counters["found"] = foundCount;
  state.counters["false"] = falseCount;
  state.counters["angle_err_mean_deg"] = foundCount ? angleSum / foundCount : 0;
  state.counters["angle_err_max_deg"] = angleMax;
  // Each found document added four corner distances to the sum.
  state.counters["corner_err_mean_px"] = foundCount ? cornerSum / (4 * foundCount) : 0;
  state.counters["corner_err_max_px"] = cornerMax;
  state.SetLabel(state.range(0) == 0 ? "family pages" : "flatbed layouts");
}

void BM_MultiCropDetection(benchmark::State& state) {
  // The page is fetched before the loop, so rendering it stays out of the measured time.
  const TestPage& t = FamilyPages()[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(DetectOurs(t));
  state.SetLabel(std::to_string(t.page.width) + "x" + std::to_string(t.page.height) + "@" +
                 std::to_string(t.page.dpi));
}
BENCHMARK(BM_MultiCropDetection)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_MultiCropAccuracy(benchmark::State& state) {
  for (auto _ : state) Score(state, DetectOurs, "ours");
}
// One iteration already covers the whole set; more would print every miss again.
BENCHMARK(BM_MultiCropAccuracy)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
void BM_OpenCvContours(benchmark::State& state) {
  const TestPage& t = FamilyPages()[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(DetectOpenCv(t));
}
BENCHMARK(BM_OpenCvContours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_OpenCvAccuracy(benchmark::State& state) {
  for (auto _ : state) Score(state, DetectOpenCv, "OpenCV");
}
BENCHMARK(BM_OpenCvAccuracy)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
