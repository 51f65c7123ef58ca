// A rendered flatbed page of CI's small set with two cards skewed by about 10 degrees on
// the black lid: every document comes out deskewed at its true size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tests/imagelib/multicrop/multi_crop_run.h"
#include "tests/pages/synth/page_families.h"

namespace {

struct TruthSize {
  double w, h;
};

// Side lengths of every "document.N" quad (top left, top right, bottom right, bottom left).
std::vector<TruthSize> TruthSizes(const pelvox::synth::GeneratedPage& page) {
  std::vector<TruthSize> sizes;
  for (const auto& [key, values] : page.truth) {
    if (key.rfind("document.", 0) != 0) continue;
    std::istringstream in(values);
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) in >> x[k] >> y[k];
    sizes.push_back({std::hypot(x[1] - x[0], y[1] - y[0]), std::hypot(x[3] - x[0], y[3] - y[0])});
  }
  return sizes;
}

TEST(MultiDocumentPages, EveryDocumentAtItsSize) {
  using namespace pelvox::synth;
  {
    const GeneratedPage page = MakePage({Family::kMultiDocument, 1, 3, true});
    const std::vector<uint8_t> pixels = page.pixels;
    mcd_test::CropResult r;
    mcd_test::RunCrop(pixels.data(), page.width, page.height, static_cast<uint16_t>(page.dpi),
                      {0, mcd_test::kSeveral, page.colour ? 4 : 2}, &r);
    ASSERT_EQ(0, r.result) << page.name;
    std::vector<TruthSize> truth = TruthSizes(page);
    ASSERT_EQ(truth.size(), static_cast<size_t>(r.count)) << page.name;
    for (int i = 0; i < r.count; ++i) {
      const double w = static_cast<double>(r.store.width[i]), h = static_cast<double>(r.store.height[i]);
      const auto nearest = std::min_element(truth.begin(), truth.end(), [&](const TruthSize& a, const TruthSize& b) {
        return std::fabs(a.w - w) + std::fabs(a.h - h) < std::fabs(b.w - w) + std::fabs(b.h - h);
      });
      std::printf("%s document %d: %.0f x %.0f, truth %.1f x %.1f\n", page.name.c_str(), i, w, h, nearest->w,
                  nearest->h);
      EXPECT_NEAR(nearest->w, w, 2.0) << page.name << " " << i;
      EXPECT_NEAR(nearest->h, h, 2.0) << page.name << " " << i;
      truth.erase(nearest);
    }
  }
}

}  // namespace
