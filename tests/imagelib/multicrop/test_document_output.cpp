#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imagelib/multicrop/document_output.h"
#include "page_fixture.h"

namespace {

NIDATA Modes(uint8_t scan, uint16_t out) {
  NIDATA n;
  std::memset(&n, 0, sizeof n);
  n.InImage.ScanMode = scan;
  n.OutImage.OutMode = out;
  return n;
}

// A w x h page of `bytes` per pixel whose every byte tells its place.
std::vector<uint8_t> Numbered(int w, int h, int bytes) {
  std::vector<uint8_t> p(size_t(w) * h * bytes);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
  return p;
}

TEST(DocumentOutput, UnturnedCutIsACopyButForTheLastColumnAndRow) {
  const McdBackground back{10, 20, 30, 40};
  struct Case {
    uint8_t scan;
    uint16_t out;
    int inBytes, outBytes, sample;
  };
  // Gray; RGB; RGB into four-byte pixels (pad 0 at the end, or at the front).
  for (const Case c : {Case{2, 2, 1, 1, 1}, Case{4, 4, 3, 3, 3}, Case{4, 8, 3, 4, 3}, Case{4, 16, 3, 4, 3}}) {
    SCOPED_TRACE(int(c.out));
    const int w = 6, h = 5;
    const std::vector<uint8_t> page = Numbered(w, h, c.inBytes);
    std::vector<uint8_t> out(size_t(w) * h * c.outBytes, 99);
    NIDATA n = Modes(c.scan, c.out);
    MCDDeskew({page.data(), w, h}, {0, 0, w, h}, 0.0, out.data(), c.sample, back, &n);
    const int lead = c.out == 16 ? 1 : 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* o = &out[(size_t(y) * w + x) * c.outBytes];
        const bool edge = x == w - 1 || y == h - 1;
        for (int ch = 0; ch < c.inBytes; ++ch) {
          const uint8_t want = edge ? (c.inBytes == 1 ? back.gray : (&back.R)[ch]) : page[(size_t(y) * w + x) * c.inBytes + ch];
          ASSERT_EQ(want, o[lead + ch]) << x << "," << y;
        }
        if (c.outBytes == 4) {
            ASSERT_EQ(0, o[c.out == 16 ? 0 : 3]);
        }
      }
  }
}

TEST(DocumentOutput, FoundCardComesOutUprightAndWhole) {
  // A 300 x 200 card turned 7 degrees, found by the detection chain and cut out.
  const auto page = mcd_test::Render(700, 600, 100, {{350, 300, 300, 200, 7, 200}});
  mcd_test::Detection det;
  mcd_test::Detect(page, 0, &det);
  ASSERT_EQ(0, det.result);
  ASSERT_EQ(1, det.area_num);
  const McdRect r{det.docs.str_x[0], det.docs.str_y[0], det.docs.end_x[0], det.docs.end_y[0]};
  const int w = r.x1 - r.x0, h = r.y1 - r.y0;
  EXPECT_NEAR(300, w, 3);
  EXPECT_NEAR(200, h, 3);
  std::vector<uint8_t> out(size_t(w) * h);
  NIDATA n = Modes(2, 0);
  MCDDeskew({page.gray.data(), page.w, page.h}, r, det.docs.theta[0], out.data(), 1, {0, 0, 0, 0}, &n);
  EXPECT_EQ(2, n.OutImage.OutMode);  // taken from the input
  // Inside a 3-pixel frame the output is card, not background.
  int dark = 0;
  for (int y = 3; y < h - 3; ++y)
    for (int x = 3; x < w - 3; ++x) dark += out[size_t(y) * w + x] < 150;
  EXPECT_EQ(0, dark);
}

TEST(DocumentOutput, WholePageTurnLeavesTheCanvasOutside) {
  const int w = 8, h = 6;
  const std::vector<uint8_t> page(size_t(w) * h, 200);
  // Turned by a quarter of a radian the page's upper corner lies at x = h sin a; the
  // canvas is moved there by the shift.
  const double a = 0.25;
  const int shift = static_cast<int>(-(h - 1) * std::sin(a));
  std::vector<uint8_t> canvas(size_t(12) * 10, 5);
  NIDATA n = Modes(2, 2);
  MCDDeskewOnly({page.data(), w, h}, {0, 0, 12, 10}, a, canvas.data(), 1, shift, 0, &n);
  int page_px = 0, kept = 0;
  for (uint8_t v : canvas) page_px += v == 200, kept += v == 5;
  EXPECT_GT(page_px, 0);
  EXPECT_GT(kept, 0);
  EXPECT_EQ(canvas.size(), size_t(page_px + kept));
  EXPECT_EQ(5, canvas[0]);  // the canvas corner lies outside the turned page
}

TEST(DocumentOutput, CropCopiesTheBoxAndNothingOffThePage) {
  const int w = 6, h = 4;
  const std::vector<uint8_t> page = Numbered(w, h, 3);
  std::vector<uint8_t> out(3 * 3 * 3, 0);
  MCDCropOnly({page.data(), w, h}, {2, 1, 5, 4}, out.data(), 3);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(0, std::memcmp(&out[y * 9], &page[((y + 1) * w + 2) * 3], 9)) << y;
  // A box past the right and bottom edges: what lies on the page is copied, the rest stays.
  const std::vector<uint8_t> gray = Numbered(w, h, 1);
  std::vector<uint8_t> over(3 * 3, 9);
  MCDCropOnly({gray.data(), w, h}, {4, 2, 7, 5}, over.data(), 1);
  EXPECT_EQ(gray[2 * w + 4], over[0]);
  EXPECT_EQ(gray[3 * w + 5], over[4]);
  EXPECT_EQ(9, over[2]);
  EXPECT_EQ(9, over[6]);
  // Four bytes a pixel copy nothing.
  std::vector<uint8_t> none(3 * 3 * 4, 9);
  MCDCropOnly({page.data(), w, h}, {0, 0, 3, 3}, none.data(), 4);
  EXPECT_EQ(std::vector<uint8_t>(none.size(), 9), none);
}

TEST(DocumentOutput, ChangeBackgroundKeepsOnlyTheDocument) {
  const int w = 10, h = 8;
  const std::vector<uint8_t> page(size_t(w) * h * 3, 200);
  std::vector<uint8_t> out(page.size());
  McdFillBackground(out.data(), size_t(w) * h, 3, 4, {0, 0, 0, 0});
  // A document reaching the last column and row: the neighbourhoods stay on the page.
  MCDChangeBackground({page.data(), w, h}, {6, 5, w, h}, 0.0, out.data(), 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(x >= 6 && y >= 5 ? 200 : 0, out[(size_t(y) * w + x) * 3]) << x << "," << y;
}

TEST(DocumentOutput, BackgroundCanvasPads) {
  struct Case {
    McdBackground back;
    uint16_t out;
    uint8_t want[4];
  };
  for (const Case c : {Case{{50, 50, 50, 0}, 8, {50, 50, 50, 50}}, Case{{1, 2, 3, 0}, 8, {1, 2, 3, 0}},
                       Case{{1, 2, 3, 0}, 16, {0, 1, 2, 3}}}) {
    std::vector<uint8_t> canvas(2 * 4, 77);
    McdFillBackground(canvas.data(), 2, 3, c.out, c.back);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.want[i % 4], canvas[i]) << i;
  }
  std::vector<uint8_t> gray(5, 0);
  McdFillBackground(gray.data(), 5, 1, 2, {1, 2, 3, 44});
  EXPECT_EQ(std::vector<uint8_t>(5, 44), gray);
}

}  // namespace
