// A rendered flatbed page of CI's small set with two cards skewed by about 10 degrees on
// the black lid: every document comes out deskewed at its true size.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/imagelib/multicrop/document_truth.h"
#include "tests/imagelib/multicrop/multi_crop_run.h"
#include "tests/pages/synth/page_families.h"

namespace {

TEST(MultiDocumentPages, EveryDocumentAtItsSize) {
  using namespace pelvox::synth;
  {
    const GeneratedPage page = MakePage({Family::kMultiDocument, 1, 3, true});
    const std::vector<uint8_t> pixels = page.pixels;
    mcd_test::CropResult r;
    mcd_test::RunCrop(pixels.data(), page.width, page.height, static_cast<uint16_t>(page.dpi),
                      {0, mcd_test::kSeveral, page.colour ? 4 : 2}, &r);
    ASSERT_EQ(0, r.result) << page.name;
    std::vector<mcd_test::TruthSize> truth = mcd_test::TruthSizes(page);
    ASSERT_EQ(truth.size(), static_cast<size_t>(r.count)) << page.name;
    for (int i = 0; i < r.count; ++i) {
      const double w = static_cast<double>(r.store.width[i]), h = static_cast<double>(r.store.height[i]);
      const mcd_test::TruthSize nearest = mcd_test::TakeNearest(&truth, w, h);
      std::printf("%s document %d: %.0f x %.0f, truth %.1f x %.1f\n", page.name.c_str(), i, w, h, nearest.w,
                  nearest.h);
      EXPECT_NEAR(nearest.w, w, 2.0) << page.name << " " << i;
      EXPECT_NEAR(nearest.h, h, 2.0) << page.name << " " << i;
    }
  }
}

}  // namespace
