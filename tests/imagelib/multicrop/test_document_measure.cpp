#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagelib/services/logger.h"

#include "imagelib/multicrop/edge_partition.h"
#include "imagelib/multicrop/edge_state.h"
#include "page_fixture.h"

namespace {

// A label image (ratio 1, 100 dpi) with one labelled rectangle and its gray page.
struct Upright {
  int32_t w = 120, h = 100;
  std::vector<uint8_t> labels, gray;
  McdPage page;
  Upright(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : labels(w * h, 255), gray(w * h, 0) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        gray[y * w + x] = 200;
        if (y == y0 || y == y1 || x == x0 || x == x1) labels[y * w + x] = 1;
      }
    page.gray_image = gray.data();
    page.xsize = w;
    page.ysize = h;
  }
};

TEST(EdgePoints, UprightRectangleGivesAxisLines) {
  Upright u(10, 10, 90, 70);
  McdEdgeState s;
  s.L = 10, s.R = 90, s.T = 10, s.B = 70;
  const char* failure = nullptr;
  ASSERT_TRUE(McdEdgePoints(u.labels.data(), u.w, u.h, u.page, 1, 0, &s, &failure));
  const double slopes[4] = {0, 1000, 0, 1000};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(slopes[k], s.slope[k]) << k;
    EXPECT_EQ(0.0, s.theta[k]) << k;
    EXPECT_EQ(-1.0, s.multi[k]) << k;
  }
  EXPECT_EQ(10, s.pt_x[0]);
  EXPECT_EQ(90, s.pt2_x[0]);
}

TEST(EdgePoints, RefinedPointsLieOnTheDocumentEdge) {
  // At 300 dpi the refinement window (1 mm either side) holds a run of six document
  // positions: each point is where the document starts, not five pixels inside it.
  Upright u(20, 20, 100, 80);
  u.page.resolution_X = u.page.resolution_Y = 300;
  McdEdgeState s;
  s.L = 20, s.R = 100, s.T = 20, s.B = 80;
  const char* failure = nullptr;
  ASSERT_TRUE(McdEdgePoints(u.labels.data(), u.w, u.h, u.page, 1, 0, &s, &failure));
  const int32_t want[4][4] = {{20, 20, 100, 20}, {100, 20, 100, 80}, {100, 80, 20, 80}, {20, 80, 20, 20}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(want[k][0], s.pt_x[k]) << k;
    EXPECT_EQ(want[k][1], s.pt_y[k]) << k;
    EXPECT_EQ(want[k][2], s.pt2_x[k]) << k;
    EXPECT_EQ(want[k][3], s.pt2_y[k]) << k;
  }
}

TEST(EdgePoints, ShortStretchesFitWithoutSamples) {
  Upright u(10, 10, 40, 40);  // every side 30 pixels
  McdEdgeState s;
  s.L = 10, s.R = 40, s.T = 10, s.B = 40;
  const char* failure = nullptr;
  ASSERT_TRUE(McdEdgePoints(u.labels.data(), u.w, u.h, u.page, 1, 0, &s, &failure));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(0.0, s.slope[k]);
    EXPECT_EQ(15.0, s.error[k]);
  }
}

TEST(EdgePoints, TwoRowBoxFailsWithItsRectangle) {
  Upright u(10, 10, 90, 11);
  McdDocuments docs;
  int32_t box[4] = {10, 90, 10, 11}, label = 1, rect[4] = {};
  docs.min_x = &box[0], docs.max_x = &box[1], docs.min_y = &box[2], docs.max_y = &box[3];
  docs.label_value = &label;
  docs.str_x = &rect[0], docs.str_y = &rect[1], docs.end_x = &rect[2], docs.end_y = &rect[3];
  EXPECT_EQ(-1, MCDDetectEdgePartition(u.labels.data(), u.w, u.h, u.page, &docs, 0, 0));
  EXPECT_EQ(kMcdFailedStart, rect[0]);
  EXPECT_EQ(kMcdFailedStart, rect[1]);
  EXPECT_EQ(kMcdFailedEnd, rect[2]);
  EXPECT_EQ(kMcdFailedEnd, rect[3]);
}

// One document's arrays on the stack for the corner stage.
struct OneDoc {
  int32_t minx, maxx, miny, maxy, sx, sy, ex, ey;
  double theta = 0, px[4] = {}, py[4] = {}, slope[4] = {}, icpt[4] = {};
  McdDocuments docs;
  OneDoc(int32_t x0, int32_t x1, int32_t y0, int32_t y1) : minx(x0), maxx(x1), miny(y0), maxy(y1) {
    docs.min_x = &minx, docs.max_x = &maxx, docs.min_y = &miny, docs.max_y = &maxy;
    docs.str_x = &sx, docs.str_y = &sy, docs.end_x = &ex, docs.end_y = &ey;
    docs.theta = &theta, docs.point_x = px, docs.point_y = py, docs.slope = slope, docs.intercept = icpt;
  }
};

// A 100 x 80 page of background only: the side searches find nothing.
struct DarkPage {
  std::vector<uint8_t> gray = std::vector<uint8_t>(100 * 80, 0);
  McdPage page;
  DarkPage() {
    page.gray_image = gray.data();
    page.xsize = 100;
    page.ysize = 80;
  }
};

TEST(DocumentCorners, UnskewedRectangleIsTheBoxEndingOnTheLastColumn) {
  const DarkPage dark;
  const McdPage& page = dark.page;
  OneDoc d(10, 99, 5, 50);
  McdEdgeState s;
  McdCornersAndBounds(page, &d.docs, 0, &s);
  EXPECT_EQ(10, d.sx);
  EXPECT_EQ(99, d.ex);  // the last column, not one past it
  EXPECT_EQ(5, d.sy);
  EXPECT_EQ(51, d.ey);
  EXPECT_EQ(99.0, d.px[0]);  // corner 0 top right
  EXPECT_EQ(5.0, d.py[0]);
  EXPECT_EQ(0.0, d.theta);
}

// A box that reaches past the page's sides (a document at the page's edge, or a wild
// measurement) keeps the side searches on the page: the sanitizer build sees any read off it.
TEST(DocumentCorners, BoxPastThePageSidesIsSearchedOnThePageOnly) {
  const DarkPage dark;
  struct Case {
    int32_t minx, maxx, miny, maxy;
  };
  for (const Case& c : {Case{-20, 130, 5, 50}, Case{10, 60, -15, 95}, Case{-300, 400, -300, 400},
                        Case{120, 160, 90, 99}}) {
    SCOPED_TRACE(testing::Message() << c.minx << " " << c.maxx << " " << c.miny << " " << c.maxy);
    OneDoc d(c.minx, c.maxx, c.miny, c.maxy);
    McdEdgeState s;
    McdCornersAndBounds(dark.page, &d.docs, 0, &s);
    EXPECT_EQ(0.0, d.theta);
  }
}

TEST(DocumentCorners, WildCornerFallsBackToTheBox) {
  const DarkPage dark;
  const McdPage& page = dark.page;
  for (int32_t x : {-1000, -1001}) {
    SCOPED_TRACE(x);
    OneDoc d(10, 60, 5, 50);
    d.theta = 0.05;
    McdEdgeState s;
    s.flag_skewed = true;
    const double slope[4] = {0, 1000, 0, 1000}, icpt[4] = {10, 0, 100, 0};
    std::copy(slope, slope + 4, s.slope);
    std::copy(icpt, icpt + 4, s.intercept);
    s.pt_x[1] = x;  // the right edge's x: corners 0 and 1 at x
    s.pt_x[3] = 10;
    McdCornersAndBounds(page, &d.docs, 0, &s);
    EXPECT_EQ(x == -1001 ? 0.0 : -0.05, d.theta);
    EXPECT_EQ(x == -1001 ? 60.0 : -1000.0, d.px[0]);
  }
}

TEST(DocumentMeasure, CounterClockwiseCardGivesNegativeTheta) {
  // 3 degrees counter-clockwise on the screen: the deskewed frame turns by -3 degrees.
  for (double degrees : {3.0, -5.0}) {
    SCOPED_TRACE(degrees);
    auto page = mcd_test::Render(800, 600, 100, {{400, 300, 340, 220, degrees}});
    mcd_test::Detection det;
    mcd_test::Detect(page, 0, &det);
    ASSERT_EQ(0, det.result);
    ASSERT_EQ(1, det.area_num);
    EXPECT_NEAR(-degrees * 3.141592653589793 / 180, det.docs.theta[0], 0.2 * 3.141592653589793 / 180);
    // The rectangle in the deskewed frame holds the card's size.
    EXPECT_NEAR(340, det.docs.end_x[0] - det.docs.str_x[0], 4);
    EXPECT_NEAR(220, det.docs.end_y[0] - det.docs.str_y[0], 4);
  }
}

// The measurement log at level 3 shows each edge's own angle beside the decided one, so a
// document's angle can be traced back to the edges it came from.
TEST(DocumentMeasure, LogShowsEachEdgesAngle) {
  auto page = mcd_test::Render(800, 600, 100, {{400, 300, 340, 220, 3.0}});
  char dir[] = "/tmp/mcd-edge-log-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string oldPath = GetDebugPath() ? GetDebugPath() : "";
  const uint32_t oldWord = GetDebugLevel();
  SetDebugPath(dir);
  SetDebugLevel(3);
  mcd_test::Detection det;
  mcd_test::Detect(page, 0, &det);
  SetDebugLevel(oldWord);
  SetDebugPath(oldPath.c_str());
  std::stringstream log;
  log << std::ifstream(std::string(dir) + "/DebugLog.Log").rdbuf();
  std::filesystem::remove_all(dir);
  const std::string text = log.str();
  ASSERT_EQ(1, det.area_num);
  const double turned = 3 * 3.141592653589793 / 180;
  for (int k = 0; k < 4; ++k) {
    const std::string key = "theta[" + std::to_string(k) + "]: ";
    const size_t at = text.find(key);
    ASSERT_NE(std::string::npos, at) << key;
    EXPECT_NEAR(turned, std::atof(text.c_str() + at + key.size()), 0.01) << key;
  }
  for (const char* line : {"( pt2_x[3] , pt2_y[3] )", "coordinate based on raw_image:", "edge_width[11]  :",
                           "intercept[3]:", "four intersection point:", "(serial_num) : 0"})
    EXPECT_NE(std::string::npos, text.find(line)) << line;
}

}  // namespace
