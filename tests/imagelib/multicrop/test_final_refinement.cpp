#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/multicrop/edge_state.h"

namespace {

struct OneDocument {
  int32_t minx = 0, maxx = 0, miny = 0, maxy = 0, sx, sy, ex, ey;
  double theta = 0, px[4] = {}, py[4] = {};
  McdDocuments docs;
  OneDocument(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : sx(x0), sy(y0), ex(x1), ey(y1) {
    docs.min_x = &minx, docs.max_x = &maxx, docs.min_y = &miny, docs.max_y = &maxy;
    docs.str_x = &sx, docs.str_y = &sy, docs.end_x = &ex, docs.end_y = &ey;
    docs.theta = &theta, docs.point_x = px, docs.point_y = py;
  }
};

struct GrayPage {
  std::vector<uint8_t> gray;
  McdPage page;
  GrayPage(int64_t w, int64_t h, uint8_t level) : gray(w * h, level) {
    page.gray_image = gray.data();
    page.xsize = w;
    page.ysize = h;
  }
  void Fill(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t v) {
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) gray[y * page.xsize + x] = v;
  }
};

McdEdgeState DetectionBox(int32_t L, int32_t T, int32_t R, int32_t B) {
  McdEdgeState s;
  s.L = L, s.T = T, s.R = R, s.B = B;
  return s;
}

TEST(FinalRefinement, WithoutHitsTheLastAngleOfTheSweepStays) {
  GrayPage p(100, 80, 5);
  OneDocument d(20, 20, 60, 50);
  d.theta = 0.01;
  McdRefineRectangle(p.page, 102, 82, &d.docs, 0, 2, DetectionBox(20, 20, 60, 50));
  // Every angle scores 0 and is taken in turn: the last is about 0.03 - t.
  EXPECT_NEAR(-(0.03 - 0.01), d.theta, 1e-6);
  EXPECT_EQ(20, d.sx);
  EXPECT_EQ(60, d.ex);
  EXPECT_EQ(50, d.ey);
}

TEST(FinalRefinement, UprightCardKeepsItsRectangle) {
  GrayPage p(800, 600, 5);
  p.Fill(100, 80, 699, 499, 200);
  OneDocument d(100, 80, 700, 500);
  McdRefineRectangle(p.page, 802, 602, &d.docs, 0, 2, DetectionBox(101, 81, 700, 500));
  // Angles a few thousandths either side score the same; the card stays upright.
  EXPECT_EQ(0.0, d.theta);
  EXPECT_NEAR(600, d.ex - d.sx, 3);
  EXPECT_NEAR(420, d.ey - d.sy, 3);
}

TEST(FinalRefinement, InwardRetestStaysInsideThePage) {
  // The card ends on the bottom cut: the re-test row H - (int)(2d / 3) would be row H.
  GrayPage p(100, 80, 5);
  p.page.reduce_bottom = 5;
  p.page.reduce_right = 5;
  p.Fill(10, 10, 89, 75, 200);
  OneDocument d(10, 10, 90, 75);
  McdRefineRectangle(p.page, 102, 82, &d.docs, 0, 2, DetectionBox(11, 11, 90, 76));
  EXPECT_NEAR(75, d.ey, 2);
}

}  // namespace
