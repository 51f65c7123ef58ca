#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/multicrop/boundary_following.h"
#include "imagelib/multicrop/region_labelling.h"
#include "page_fixture.h"

namespace {

struct Labels {
  int32_t count;
  std::vector<uint8_t> image;
};

Labels Label(const std::vector<uint8_t>& erosion, int32_t w, int32_t h, int32_t minLength) {
  Labels l{0, std::vector<uint8_t>(erosion.size())};
  McdRegionStarts starts;
  uint64_t mem = 0, maxMem = 0;
  l.count = McdLabelRegions(erosion.data(), w, h, l.image.data(), minLength, &starts, &mem, &maxMem);
  return l;
}

void Fill(std::vector<uint8_t>* img, int32_t w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) (*img)[y * w + x] = 255;
}

TEST(DocumentRegions, LonePixelIsRejectedAndUnlabelled) {
  const int32_t w = 20, h = 20;
  std::vector<uint8_t> img(w * h, 0);
  img[5 * w + 5] = 255;
  const Labels l = Label(img, w, h, 30);
  EXPECT_EQ(0, l.count);
  EXPECT_EQ(std::vector<uint8_t>(w * h, 255), l.image);
}

TEST(DocumentRegions, MinimumLengthIsExclusive) {
  const int32_t w = 30, h = 30;
  // A full 9 x 8 rectangle takes 30 steps; a 9 x 9 one without its bottom-right pixel 31.
  std::vector<uint8_t> thirty(w * h, 0), thirtyOne(w * h, 0);
  Fill(&thirty, w, 5, 5, 13, 12);
  Fill(&thirtyOne, w, 5, 5, 13, 13);
  thirtyOne[13 * w + 13] = 0;
  EXPECT_EQ(0, Label(thirty, w, h, 30).count);
  EXPECT_EQ(1, Label(thirty, w, h, 29).count);
  EXPECT_EQ(1, Label(thirtyOne, w, h, 30).count);
  EXPECT_EQ(0, Label(thirtyOne, w, h, 31).count);
}

TEST(DocumentRegions, AtMost254RegionsAreLabelled) {
  const int32_t w = 16 * 7 + 4, h = 16 * 7 + 2;
  std::vector<uint8_t> img(w * h, 0);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      if (r * 16 + c < 255) Fill(&img, w, 2 + c * 7, 2 + r * 7, 5 + c * 7, 5 + r * 7);
  const Labels l = Label(img, w, h, 10);
  EXPECT_EQ(254, l.count);
  // The 255th square (last row, column 14) carries no label.
  EXPECT_EQ(255, l.image[(2 + 15 * 7) * w + 2 + 14 * 7]);
  EXPECT_EQ(254, l.image[(2 + 15 * 7) * w + 2 + 13 * 7]);
}

TEST(DocumentRegions, EmptyImageFindsNothing) {
  for (auto [w, h] : {std::pair{40, 40}, std::pair{4, 40}}) {
    std::vector<uint8_t> img(w * h, 0), labels(w * h);
    if (w > 4) Fill(&img, w, 0, 0, 0, h - 1);  // no trace starts in column 0
    McdDocuments docs;
    McdPage page;
    int32_t n = 9;
    uint64_t mem = 0, maxMem = 0;
    EXPECT_EQ(kMcdNoDocument, MCDBoundaryFollowingAlgorithm(img.data(), w, h, labels.data(), page, &docs, &n,
                                                            &mem, &maxMem, 0, img.data(), w, h));
    EXPECT_EQ(0, n);
    EXPECT_EQ(nullptr, docs.min_x);
    EXPECT_EQ(nullptr, docs.label_value);
  }
}

TEST(DocumentRegions, HoleIsNotADocument) {
  // A card with a dark hole: the hole's boundary lies inside the card's box.
  auto page = mcd_test::Render(400, 300, 100, {{200, 150, 200, 120, 0}});
  for (uint64_t y = 130; y < 170; ++y)
    for (uint64_t x = 170; x < 230; ++x) page.gray[y * 400 + x] = 12;
  mcd_test::Detection det;
  mcd_test::Detect(page, 0, &det);
  ASSERT_EQ(0, det.result);
  EXPECT_EQ(1, det.area_num);
}

TEST(DocumentRegions, BorderBandKeepsOnlyBrightRegions) {
  // Detection at ratio 2 (200 dpi): the band is 27 detection pixels. A region in it is
  // narrower than 7 mm and would go with the small documents anyway, so the regions are
  // joined into one document, whose box shows whether the band region stayed.
  const int32_t w = 100, h = 300;
  std::vector<uint8_t> ero(w * h, 0), labels(w * h);
  Fill(&ero, w, 3, 30, 22, 269);
  Fill(&ero, w, 40, 30, 90, 269);
  std::vector<uint8_t> gray(200 * 600, 0);
  McdPage page;
  page.ScaleRatio_X = page.ScaleRatio_Y = 2.0;
  page.resolution_X = page.resolution_Y = 200;
  page.gray_image = gray.data();
  page.xsize = 200;
  page.ysize = 600;
  for (uint8_t v : {40, 41}) {
    SCOPED_TRACE(int(v));
    std::vector<uint8_t> scale(w * h, 0);
    scale[(100 - 1) * w + (12 - 1)] = v;  // on the band region's middle column (x = 12)
    McdDocuments docs;
    int32_t n = 0;
    uint64_t mem = 0, maxMem = 0;
    ASSERT_EQ(0, MCDBoundaryFollowingAlgorithm(ero.data(), w, h, labels.data(), page, &docs, &n, &mem, &maxMem, 1,
                                               scale.data(), w, h));
    ASSERT_EQ(1, n);
    if (v == 41) EXPECT_LT(docs.min_x[0], 2 * 22);
    else EXPECT_GE(docs.min_x[0], 2 * 38);
    McdFreeDocuments(&docs);
  }
}

TEST(DocumentRegions, SeveralCardsAreFoundAndMeasured) {
  auto page = mcd_test::Render(900, 700, 100,
                               {{200, 180, 240, 150, 0}, {600, 200, 200, 300, 0}, {300, 520, 330, 200, 0}});
  mcd_test::Detection det;
  mcd_test::Detect(page, 0, &det);
  ASSERT_EQ(0, det.result);
  ASSERT_EQ(3, det.area_num);
  // Upright documents: rectangle = box, no angle, corner 0 the smallest x + y.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0.0, det.docs.theta[i]) << i;
    EXPECT_LE(det.docs.point_x[4 * i] + det.docs.point_y[4 * i], det.docs.point_x[4 * i + 2] + det.docs.point_y[4 * i + 2]);
  }
  // Scan order: the tall card's top row comes first (columns 500..699, rows 50..349).
  EXPECT_NEAR(500, det.docs.str_x[0], 1);
  EXPECT_NEAR(50, det.docs.str_y[0], 1);
  EXPECT_NEAR(700, det.docs.end_x[0], 1);
  EXPECT_NEAR(350, det.docs.end_y[0], 1);
}

TEST(DocumentRegions, SingleDocumentJoinsRegions) {
  auto page = mcd_test::Render(900, 700, 100, {{200, 180, 240, 150, 0}, {600, 450, 200, 300, 0}});
  mcd_test::Detection det;
  mcd_test::Detect(page, 1, &det);
  ASSERT_EQ(0, det.result);
  ASSERT_EQ(1, det.area_num);
  EXPECT_NEAR(80, det.docs.min_x[0], 2);
  EXPECT_NEAR(700, det.docs.max_x[0], 2);
}

}  // namespace
