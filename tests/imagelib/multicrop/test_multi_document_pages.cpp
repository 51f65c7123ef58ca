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

// Crops a page of two documents of w x h: both come out at that size and, with `turned`,
// at those angles (clockwise on the screen) within `degrees`.
void ExpectTwoAtSize(const mcd_test::Page& pg, double w, double h, const char* what, const double* turned = nullptr,
                     double degrees = 0.1) {
  mcd_test::CropResult r;
  mcd_test::RunCrop(pg, {}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(2, r.count);
  for (int i = 0; i < r.count; ++i) {
    EXPECT_NEAR(w, static_cast<double>(r.store.width[i]), 2.0) << what << " " << i;
    EXPECT_NEAR(h, static_cast<double>(r.store.height[i]), 2.0) << what << " " << i;
    if (turned) {
      EXPECT_NEAR(turned[i], r.store.angle[i], degrees) << what << " " << i;
    }
  }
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

// Two ID-1 cards side by side on a lid of 20, the left one turned by `degrees` and the
// right one half as far the other way, blurred as a scanner does.
mcd_test::Page BlurredCardPage(uint16_t dpi, double degrees, double radiusMm, int blur) {
  const double px = dpi / 25.4, w = 85.6 * px, h = 53.98 * px, radius = radiusMm * px;
  const uint64_t pw = static_cast<uint64_t>(9 * dpi), ph = static_cast<uint64_t>(3.4 * dpi);
  mcd_test::Page pg = mcd_test::Render(
      pw, ph, dpi, {{pw * 0.25, ph * 0.5, w, h, degrees, 215, radius}, {pw * 0.75, ph * 0.5, w, h, -degrees / 2, 150, radius}},
      20);
  mcd_test::Blur(&pg, blur);
  return pg;
}

TEST_P(BlurredCards, ComeOutAtTheirSizeAndAngle) {
  const BlurredCase& c = GetParam();
  const double px = c.dpi / 25.4, w = 85.6 * px, h = 53.98 * px;
  // The engine gives angles clockwise on the screen.
  const double turned[2] = {-c.degrees, c.degrees / 2};
  ExpectTwoAtSize(BlurredCardPage(c.dpi, c.degrees, 3.18, c.blur), w, h, "card", turned, 0.05);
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
  ExpectTwoAtSize(pg, w, h, "receipt");
}

// A photo dark at one end: its dark part lies below the detection's floor (level 25) but
// clearly above the lid, so the detection keeps only the lighter part, and from there the
// paper brightens slowly: the side placed there has no edge near it. (A rendered photo on
// paper of level 41 on a lid of 27 lost 383 px this way at 300 dpi, where the detection
// read the lid's level as 39.) The side is found further out, on the lid.
struct DarkEndCase {
  const char* name;
  uint16_t dpi;
  double degrees;
  double darkShare;  // of the photo's width, at level 24
};

class DarkEndedPhotos : public ::testing::TestWithParam<DarkEndCase> {};

TEST_P(DarkEndedPhotos, ComeOutWhole) {
  const DarkEndCase& c = GetParam();
  const double px = c.dpi / 25.4, w = 127 * px, h = 89 * px;
  const uint64_t pw = static_cast<uint64_t>(10.5 * c.dpi), ph = static_cast<uint64_t>(5.2 * c.dpi);
  mcd_test::Doc photo{3.4 * c.dpi, ph * 0.5, w, h, c.degrees, 24};
  photo.lit = 70, photo.darkShare = c.darkShare;
  mcd_test::Page pg = mcd_test::Render(pw, ph, c.dpi, {photo, {8.5 * c.dpi, ph * 0.5, 85.6 * px, 54 * px, -3, 190}}, 10);
  mcd_test::Blur(&pg, 1);
  mcd_test::CropResult r;
  mcd_test::RunCrop(pg, {}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(2, r.count);
  EXPECT_NEAR(w, static_cast<double>(r.store.width[0]), 2.0);
  EXPECT_NEAR(h, static_cast<double>(r.store.height[0]), 2.0);
  EXPECT_NEAR(-c.degrees, r.store.angle[0], 0.1);
  // Without deskew, its box on the page holds it whole too (it stopped where the paper
  // rose above 50).
  const double a = c.degrees * 3.141592653589793 / 180, co = std::fabs(std::cos(a)), si = std::fabs(std::sin(a));
  mcd_test::CropResult box;
  mcd_test::RunCrop(pg, {2}, &box);
  ASSERT_EQ(2, box.count);
  EXPECT_NEAR(w * co + h * si, static_cast<double>(box.store.width[0]), 2.0);
  EXPECT_NEAR(w * si + h * co, static_cast<double>(box.store.height[0]), 2.0);
}

INSTANTIATE_TEST_SUITE_P(MultiDocumentPages, DarkEndedPhotos,
                         ::testing::Values(DarkEndCase{"upright_100dpi", 100, 0, 0.25},
                                           DarkEndCase{"turned_75dpi", 75, -3, 0.2},
                                           DarkEndCase{"turned_200dpi", 200, 10, 0.2},
                                           DarkEndCase{"turned_300dpi", 300, 6, 0.2}),
                         [](const ::testing::TestParamInfo<DarkEndCase>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(MultiDocumentPages, BlurredCards,
                         ::testing::Values(BlurredCase{"upright_600dpi", 600, 0, 2},
                                           BlurredCase{"turned_0_3_600dpi", 600, 0.3, 2},
                                           BlurredCase{"turned_0_3_300dpi", 300, -0.3, 1},
                                           BlurredCase{"turned_0_4_200dpi", 200, 0.4, 1},
                                           BlurredCase{"skewed_600dpi", 600, 7.0, 2}),
                         [](const ::testing::TestParamInfo<BlurredCase>& i) { return std::string(i.param.name); });

// The crop without deskew (option 2) hands out each document's box on the page as it
// lies. Its sides were placed on the first pixel brighter than the lid's limit, 1-3 px
// out on a scanner's blurred edge; now each is as tight as the settled sides allow. A
// turned card's rounded corner is no tighter than that first pixel, and never cut.
struct BoxCase {
  const char* name;
  uint16_t dpi;
  double degrees;  // the left card; the right one is turned half as far the other way
  double radiusMm;
  int blur;
  double lidAtMost;  // px beyond the card's extent allowed
};

class CroppedBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CroppedBoxes, HoldTheCardAndNoLid) {
  const BoxCase& c = GetParam();
  const double px = c.dpi / 25.4, w = 85.6 * px, h = 53.98 * px, radius = c.radiusMm * px;
  const mcd_test::Page pg = BlurredCardPage(c.dpi, c.degrees, c.radiusMm, c.blur);
  mcd_test::CropResult r;
  mcd_test::RunCrop(pg, {2}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(2, r.count);
  const double turned[2] = {c.degrees, c.degrees / 2};
  for (int i = 0; i < r.count; ++i) {
    // The turned card's extent: its straight sides and the arcs of the corners.
    const double a = turned[i] * 3.141592653589793 / 180, co = std::fabs(std::cos(a)), si = std::fabs(std::sin(a));
    const double ew = 2 * ((w / 2 - radius) * co + (h / 2 - radius) * si + radius);
    const double eh = 2 * ((w / 2 - radius) * si + (h / 2 - radius) * co + radius);
    const double bw = static_cast<double>(r.store.width[i]), bh = static_cast<double>(r.store.height[i]);
    EXPECT_GE(bw, ew - 1) << "card " << i;
    EXPECT_GE(bh, eh - 1) << "card " << i;
    EXPECT_LE(bw, ew + c.lidAtMost) << "card " << i;
    EXPECT_LE(bh, eh + c.lidAtMost) << "card " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(MultiDocumentPages, CroppedBoxes,
                         ::testing::Values(BoxCase{"upright_600dpi", 600, 0, 3.18, 2, 1},
                                           BoxCase{"upright_200dpi", 200, 0, 3.18, 1, 1},
                                           BoxCase{"square_turned_300dpi", 300, 7, 0, 1, 1},
                                           BoxCase{"square_turned_600dpi", 600, -12, 0, 2, 1},
                                           BoxCase{"rounded_turned_600dpi", 600, 7, 3.18, 2, 6}),
                         [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// Photos on dark paper (42) with a bright picture, on a lid of 20. The lid level is read
// on the dark side of steps: here those are the picture's rims, on the paper, so the
// papers lay below the threshold and only the pictures were found. The lid's own level
// is taken instead, and each photo comes out whole.
struct DarkPaperCase {
  const char* name;
  uint16_t dpi;
  double degrees;
};

class DarkPaperPhotos : public ::testing::TestWithParam<DarkPaperCase> {};

TEST_P(DarkPaperPhotos, ComeOutWhole) {
  const DarkPaperCase& c = GetParam();
  const double px = c.dpi / 25.4, w = 127 * px, h = 89 * px;
  const uint64_t pw = static_cast<uint64_t>(11.8 * c.dpi), ph = static_cast<uint64_t>(5 * c.dpi);
  const double x[2] = {2.9 * c.dpi, 8.9 * c.dpi}, turn[2] = {c.degrees, -c.degrees / 2};
  std::vector<mcd_test::Doc> docs;
  for (int i = 0; i < 2; ++i) {
    docs.push_back({x[i], ph * 0.5, w, h, turn[i], 42});
    docs.push_back({x[i], ph * 0.5, 0.5 * w, 0.5 * h, turn[i], 190});
  }
  mcd_test::Page pg = mcd_test::Render(pw, ph, c.dpi, docs, 20);
  mcd_test::Blur(&pg, 1);
  const double turned[2] = {-turn[0], -turn[1]};
  ExpectTwoAtSize(pg, w, h, "photo", turned);
}

INSTANTIATE_TEST_SUITE_P(MultiDocumentPages, DarkPaperPhotos,
                         ::testing::Values(DarkPaperCase{"upright_100dpi", 100, 0},
                                           DarkPaperCase{"turned_150dpi", 150, 8},
                                           DarkPaperCase{"turned_300dpi", 300, -5}),
                         [](const ::testing::TestParamInfo<DarkPaperCase>& i) { return std::string(i.param.name); });

}  // namespace
