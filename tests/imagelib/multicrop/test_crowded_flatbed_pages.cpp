// Letter-size flatbed pages at 300 dpi crowded with three or four documents on a dark
// lid, laid out as outside callers' pages were: each document comes out at its size and
// angle. Two faults showed on them. A photo turned 11 degrees in the lower right was taken
// as lying at the page's right border (its turned frame runs past the page's width there),
// so a refined rectangle that cut off a third of it replaced its own. A brighter patch of
// lid touching a card's top was joined to the card, and its top side came out 81 px up on
// the lid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/imagelib/multicrop/multi_crop_run.h"

namespace {

struct Expected {
  double w, h, degrees;  // degrees counter-clockwise on the screen, as rendered
};

struct CrowdedCase {
  const char* name;
  uint8_t lid;
  std::vector<mcd_test::Doc> shapes;  // drawn in order: lid patches first, then the documents
  std::vector<Expected> documents;
};

// An ID-1 card has 3.18 mm corners; business cards and photos square ones.
mcd_test::Doc Card(double cx, double cy, double w, double h, double degrees, uint8_t level, double radius = 0) {
  return {cx, cy, w, h, degrees, level, radius};
}

mcd_test::Doc DarkPhoto(double cx, double cy, double w, double h, double degrees) {
  mcd_test::Doc photo{cx, cy, w, h, degrees, 36};
  photo.lit = 60, photo.darkShare = 0.5;
  return photo;
}

mcd_test::Doc LidPatch(double cx, double cy, double diameter, uint8_t level) {
  return {cx, cy, diameter, diameter, 0, level, diameter / 2};
}

class CrowdedPages : public ::testing::TestWithParam<CrowdedCase> {};

TEST_P(CrowdedPages, EveryDocumentAtItsSizeAndAngle) {
  const CrowdedCase& c = GetParam();
  mcd_test::Page pg = mcd_test::Render(2550, 3507, 300, c.shapes, c.lid);
  mcd_test::Blur(&pg, 1);
  mcd_test::CropResult r;
  mcd_test::RunCrop(pg, {}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(static_cast<int>(c.documents.size()), r.count);
  std::vector<Expected> left = c.documents;
  for (int i = 0; i < r.count; ++i) {
    const double w = static_cast<double>(r.store.width[i]), h = static_cast<double>(r.store.height[i]);
    const auto near = std::min_element(left.begin(), left.end(), [&](const Expected& a, const Expected& b) {
      return std::fabs(a.w - w) + std::fabs(a.h - h) < std::fabs(b.w - w) + std::fabs(b.h - h);
    });
    EXPECT_NEAR(near->w, w, 6) << "document " << i;
    EXPECT_NEAR(near->h, h, 6) << "document " << i;
    EXPECT_NEAR(-near->degrees, r.store.angle[i], 0.5) << "document " << i;
    left.erase(near);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MultiDocumentPages, CrowdedPages,
    ::testing::Values(
        CrowdedCase{"dark_photo_lower_right",
                    24,
                    {Card(405, 1858.5, 600, 1050, 0.1, 225), Card(1612, 1295, 638, 1011, 15.18, 200, 37.6),
                     DarkPhoto(1572.5, 2713.5, 1500, 1050, -11.108)},
                    {{600, 1050, 0.1}, {638, 1011, 15.18}, {1500, 1050, -11.108}}},
        CrowdedCase{"card_under_a_lid_patch",
                    34,
                    {LidPatch(1017, 1760, 120, 48), {1242.5, 869.5, 1500, 1050, -11.928, 150},
                     Card(1106, 2135.5, 1011, 638, -10.216, 170, 37.6), Card(691.5, 3025, 1050, 600, -6.981, 225),
                     Card(2083, 2934, 650, 1004, 0.369, 225)},
                    {{1500, 1050, -11.928}, {1011, 638, -10.216}, {1050, 600, -6.981}, {650, 1004, 0.369}}}),
    [](const ::testing::TestParamInfo<CrowdedCase>& i) { return std::string(i.param.name); });

}  // namespace
