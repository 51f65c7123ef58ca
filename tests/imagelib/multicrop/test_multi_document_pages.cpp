// A rendered flatbed page of CI's small set with two cards skewed by about 10 degrees on
// the black lid: every document comes out deskewed at its true size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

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

// Cards on the lid come out at their full size. Rounded ID-1 cards (3.18 mm radius): at
// 600 dpi the corner's points lie up to 2 mm inside the edge, and a side placed through
// one of them cut the card short (by 42 px). Square business cards turned about 14 degrees:
// the side's extreme point and the first point of the next side agree within a millimetre,
// and the innermost of them cut the card 14-20 px short at 600 dpi.
struct CardCase {
  const char* name;
  uint16_t dpi;
  double degrees;
  double widthMm = 85.6, heightMm = 53.98, radiusMm = 3.18;
};

class Cards : public ::testing::TestWithParam<CardCase> {};

TEST_P(Cards, ComeOutWhole) {
  const CardCase& c = GetParam();
  const double px = c.dpi / 25.4, w = c.widthMm * px, h = c.heightMm * px;
  const uint64_t pw = static_cast<uint64_t>(9 * c.dpi), ph = static_cast<uint64_t>(3.4 * c.dpi);
  const mcd_test::Page pg =
      mcd_test::Render(pw, ph, c.dpi,
                       {{pw * 0.25, ph * 0.5, w, h, c.degrees, 210, c.radiusMm * px},
                        {pw * 0.75, ph * 0.5, w, h, -c.degrees / 2, 190, c.radiusMm * px}});
  mcd_test::CropResult r;
  mcd_test::RunCrop(pg.gray.data(), pg.w, pg.h, pg.dpi, {}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(2, r.count);
  for (int i = 0; i < r.count; ++i) {
    EXPECT_NEAR(w, static_cast<double>(r.store.width[i]), 2.0) << "card " << i;
    EXPECT_NEAR(h, static_cast<double>(r.store.height[i]), 2.0) << "card " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(MultiDocumentPages, Cards,
                         ::testing::Values(CardCase{"skewed_600dpi", 600, 7.0}, CardCase{"skewed_300dpi", 300, 12.0},
                                           CardCase{"skewed_200dpi", 200, -4.0},
                                           CardCase{"square_600dpi", 600, 13.7, 89, 51, 0},
                                           CardCase{"square_300dpi", 300, -13.7, 89, 51, 0}),
                         [](const ::testing::TestParamInfo<CardCase>& i) { return std::string(i.param.name); });

// A scanner blurs a document's edge over 4-8 px at 600 dpi. The sides were placed on the
// first pixel brighter than the lid's limit, 1-3 px outside the edge on each side, and a
// card turned about 0.3 degree was taken as upright, with 6-9 px of lid along its long
// sides. Each card comes out at its size and angle.
struct BlurredCase {
  const char* name;
  uint16_t dpi;
  double degrees;  // the left card; the right one is turned half as far the other way
  int blur;
};

class BlurredCards : public ::testing::TestWithParam<BlurredCase> {};

TEST_P(BlurredCards, ComeOutAtTheirSizeAndAngle) {
  const BlurredCase& c = GetParam();
  const double px = c.dpi / 25.4, w = 85.6 * px, h = 53.98 * px, radius = 3.18 * px;
  const uint64_t pw = static_cast<uint64_t>(9 * c.dpi), ph = static_cast<uint64_t>(3.4 * c.dpi);
  mcd_test::Page pg = mcd_test::Render(
      pw, ph, c.dpi, {{pw * 0.25, ph * 0.5, w, h, c.degrees, 215, radius}, {pw * 0.75, ph * 0.5, w, h, -c.degrees / 2, 150, radius}},
      20);
  mcd_test::Blur(&pg, c.blur);
  mcd_test::CropResult r;
  mcd_test::RunCrop(pg, {}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(2, r.count);
  // The engine gives angles clockwise on the screen.
  const double turned[2] = {-c.degrees, c.degrees / 2};
  for (int i = 0; i < r.count; ++i) {
    EXPECT_NEAR(w, static_cast<double>(r.store.width[i]), 2.0) << "card " << i;
    EXPECT_NEAR(h, static_cast<double>(r.store.height[i]), 2.0) << "card " << i;
    EXPECT_NEAR(turned[i], r.store.angle[i], 0.05) << "card " << i;
  }
}

// A receipt whose top corner lies just below the 2 mm strip the detection cuts off the
// page (2.6 mm down, turned 6 degrees at 300 dpi): its corner point was taken on into the
// strip, and the top side came out on the lid, 26 px too tall.
TEST(MultiDocumentPages, ReceiptJustBelowTheCutStripGetsNoLid) {
  const uint16_t dpi = 300;
  const double px = dpi / 25.4, w = 78.7 * px, h = 127 * px, a = 5.9 * 3.141592653589793 / 180;
  const double cy = 2.6 * px + (w * std::sin(a) + h * std::cos(a)) / 2;
  const uint64_t pw = 9 * dpi, ph = static_cast<uint64_t>(6.5 * dpi);
  mcd_test::Page pg =
      mcd_test::Render(pw, ph, dpi, {{pw * 0.22, cy, w, h, 5.9, 215}, {pw * 0.75, ph * 0.55, w, h, -5.9, 190}}, 20);
  mcd_test::Blur(&pg, 1);
  mcd_test::CropResult r;
  mcd_test::RunCrop(pg, {}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(2, r.count);
  for (int i = 0; i < r.count; ++i) {
    EXPECT_NEAR(w, static_cast<double>(r.store.width[i]), 2.0) << "receipt " << i;
    EXPECT_NEAR(h, static_cast<double>(r.store.height[i]), 2.0) << "receipt " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(MultiDocumentPages, BlurredCards,
                         ::testing::Values(BlurredCase{"upright_600dpi", 600, 0, 2},
                                           BlurredCase{"turned_0_3_600dpi", 600, 0.3, 2},
                                           BlurredCase{"turned_0_3_300dpi", 300, -0.3, 1},
                                           BlurredCase{"turned_0_4_200dpi", 200, 0.4, 1},
                                           BlurredCase{"skewed_600dpi", 600, 7.0, 2}),
                         [](const ::testing::TestParamInfo<BlurredCase>& i) { return std::string(i.param.name); });

}  // namespace
