#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/multicrop/document_merge.h"

namespace {

// Measured documents at 300 dpi on a 2550 x 3300 page (1 mm = 11.8 pixels).
struct List {
  struct Rect {
    int32_t x0, y0, x1, y1;
    double theta = 0;
  };
  std::vector<int32_t> label, minx, maxx, miny, maxy, sx, sy, ex, ey;
  std::vector<double> theta, px, py;
  McdDocuments docs;
  McdPage page;
  int32_t n;

  explicit List(const std::vector<Rect>& rects) : n(static_cast<int32_t>(rects.size())) {
    for (const Rect& r : rects) {
      label.push_back(static_cast<int32_t>(label.size()) + 1);
      minx.push_back(r.x0), maxx.push_back(r.x1), miny.push_back(r.y0), maxy.push_back(r.y1);
      sx.push_back(r.x0), sy.push_back(r.y0), ex.push_back(r.x1), ey.push_back(r.y1);
      theta.push_back(r.theta);
      const double cx[4] = {double(r.x0), double(r.x1), double(r.x1), double(r.x0)};
      const double cy[4] = {double(r.y0), double(r.y0), double(r.y1), double(r.y1)};
      px.insert(px.end(), cx, cx + 4);
      py.insert(py.end(), cy, cy + 4);
    }
    docs.label_value = label.data();
    docs.min_x = minx.data(), docs.max_x = maxx.data(), docs.min_y = miny.data(), docs.max_y = maxy.data();
    docs.str_x = sx.data(), docs.str_y = sy.data(), docs.end_x = ex.data(), docs.end_y = ey.data();
    docs.theta = theta.data(), docs.point_x = px.data(), docs.point_y = py.data();
    page.resolution_X = page.resolution_Y = 300;
    page.xsize = 2550;
    page.ysize = 3300;
  }
  int32_t Run() {
    McdMergeAndTrim(page, &docs, &n);
    return n;
  }
};

int32_t Mm(double mm) { return static_cast<int32_t>(300 * mm / 25.4); }

TEST(DocumentMerge, WhichPairsAreOneDocument) {
  const int32_t card = Mm(85);
  struct Case {
    const char* what;
    double distance;
    std::vector<List::Rect> rects;
    int32_t left, startX, startY;  // count, and where the first document then starts
  };
  // A card's two parts are 5 and 36 mm high; alone the thin one goes as a small document.
  const Case cases[] = {
      {"stacked 8 mm apart, merging off", 0, {{100, 100, 1100, 700}, {100, 795, 1100, 1400}}, 2, 100, 100},
      {"stacked 8 mm apart, 12.7 mm", 12.7, {{100, 100, 1100, 700}, {100, 795, 1100, 1400}}, 1, 100, 100},
      {"stacked 20 mm apart, 12.7 mm", 12.7, {{100, 100, 1100, 700}, {100, 936, 1100, 1500}}, 2, 100, 100},
      {"beside 8 mm apart, 12.7 mm", 12.7, {{100, 100, 700, 1100}, {795, 100, 1400, 1100}}, 1, 100, 100},
      {"angles 0.03 apart", 12.7, {{100, 100, 1100, 700, 0}, {100, 795, 1100, 1400, 0.03}}, 2, 100, 100},
      {"card parts stacked 12 mm apart", 1.1,
       {{200, 200, 200 + card, 200 + Mm(5)}, {200, 200 + Mm(17), 200 + card, 200 + Mm(53)}}, 1, 200, 200},
      {"card parts beside 12 mm apart", 1.1,
       {{200, 200, 200 + Mm(5), 200 + card}, {200 + Mm(17), 200, 200 + Mm(53), 200 + card}}, 1, 200, 200},
      {"card parts 25 mm apart", 1.1,
       {{200, 200, 200 + card, 200 + Mm(5)}, {200, 200 + Mm(30), 200 + card, 200 + Mm(66)}}, 1, 200, 200 + Mm(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    List l(c.rects);
    l.page.between_two_doc_dist_mm = c.distance;
    ASSERT_EQ(c.left, l.Run());
    EXPECT_EQ(c.startX, l.sx[0]);
    EXPECT_EQ(c.startY, l.sy[0]);
  }
}

TEST(DocumentMerge, UprightPartTakesTheTurnedPartsAngle) {
  List l({{100, 100, 1100, 700, 0}, {100, 795, 1100, 1400, 0.01}});
  l.page.between_two_doc_dist_mm = 12.7;
  l.px[4] = 90, l.py[4] = 95;  // the turned part's corner 0 has the smallest sum
  ASSERT_EQ(1, l.Run());
  EXPECT_EQ(0.01, l.theta[0]);
  // The upright part's rectangle is turned into the other's frame before the join.
  const double c = std::cos(0.01), s = std::sin(0.01);
  EXPECT_EQ(static_cast<int32_t>(100 * c + 100 * s), l.sx[0]);
  EXPECT_EQ(std::min(795, static_cast<int32_t>(-100 * s + 100 * c)), l.sy[0]);
  EXPECT_EQ(1400, l.ey[0]);
  EXPECT_EQ(90, l.px[0]);
  EXPECT_EQ(95, l.py[0]);
}

TEST(DocumentMerge, NestedRectangleGoesWithItsLabel) {
  // The second lies within the first but for one pixel; the third is apart.
  List l({{100, 100, 1100, 1100}, {99, 300, 1101, 600}, {1300, 100, 2000, 900}});
  ASSERT_EQ(2, l.Run());
  EXPECT_EQ(1300, l.sx[1]);
  EXPECT_EQ(3, l.label[1]);
}

TEST(DocumentMerge, SmallDocumentsAndBoxClamp) {
  // 10 mm exactly is small; one pixel more stays. Boxes end inside the page.
  List l({{0, 0, Mm(10), 500}, {600, 600, 601 + Mm(10), 1200}, {-3, 1500, 2550, 3300}});
  ASSERT_EQ(2, l.Run());
  EXPECT_EQ(600, l.sx[0]);
  EXPECT_EQ(0, l.minx[1]);
  EXPECT_EQ(2549, l.maxx[1]);
  EXPECT_EQ(3299, l.maxy[1]);
}

TEST(DocumentMerge, AdjCropKeepsTenMillimetresAndThePage) {
  List l({{100, 100, 1000, 1000}, {1200, 100, 1200 + Mm(12), 1000}});
  l.page.AdjCrop_Left = l.page.AdjCrop_Right = -Mm(3);
  l.page.AdjCrop_Top = 150;
  ASSERT_EQ(2, l.Run());
  // The first narrows and reaches past the top, where the page stops it.
  EXPECT_EQ(100 + Mm(3), l.sx[0]);
  EXPECT_EQ(1000 - Mm(3), l.ex[0]);
  EXPECT_EQ(0, l.sy[0]);
  // The second would be 6 mm wide: it keeps its rectangle.
  EXPECT_EQ(1200, l.sx[1]);
  EXPECT_EQ(100, l.sy[1]);
}

}  // namespace
