#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/multicrop/background_mark.h"
#include "imagelib/multicrop/detection_image.h"

namespace {

std::vector<uint8_t> Ramp(uint64_t w, uint64_t h) {
  std::vector<uint8_t> img(w * h);
  for (uint64_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>((i * 37 + i / w * 11) & 0xFF);
  return img;
}

// Plain reading of the reduction: 2 x 2 mean at the 16.16 source position, the block
// moved one back on the last column / row, the corner pixel taken alone.
std::vector<uint8_t> ReferenceScale(const std::vector<uint8_t>& g, int w, int h, int dpi) {
  const double r = dpi > 100 ? dpi / 100.0 : 1.0;
  const int sw = static_cast<int>(std::ceil(w / r)), sh = static_cast<int>(std::ceil(h / r));
  const long long f = static_cast<int>(r * 65536);
  std::vector<uint8_t> out(sw * sh);
  for (int Y = 0; Y < sh; ++Y)
    for (int X = 0; X < sw; ++X) {
      const int sx = static_cast<int>((X * f) >> 16), sy = static_cast<int>((Y * f) >> 16);
      if (r == 1.0) {
        out[Y * sw + X] = g[Y * w + X];
        continue;
      }
      const int x0 = sx > w - 2 ? sx - 1 : sx, y0 = sy > h - 2 ? sy - 1 : sy;
      if (sx > w - 2 && sy > h - 2) {
        out[Y * sw + X] = g[sy * w + sx];
        continue;
      }
      const int up = (g[y0 * w + x0] + g[y0 * w + x0 + 1]) >> 1;
      const int lo = (g[(y0 + 1) * w + x0] + g[(y0 + 1) * w + x0 + 1]) >> 1;
      out[Y * sw + X] = static_cast<uint8_t>((up + lo) >> 1);
    }
  return out;
}

TEST(DetectionImage, ScaleMatchesReferenceAtEveryResolution) {
  for (int dpi : {75, 100, 300, 600, 150}) {
    SCOPED_TRACE(dpi);
    const int w = 301, h = 122;  // not multiples of the ratio: last row and column partial
    const auto gray = Ramp(w, h);
    uint8_t* out = nullptr;
    uint64_t sw = 0, sh = 0, mem = 0;
    double rx = 0, ry = 0;
    ASSERT_EQ(0, MCDScaleImage(gray.data(), w, h, dpi, dpi, &out, &sw, &sh, &rx, &ry, &mem));
    const auto want = ReferenceScale(gray, w, h, dpi);
    ASSERT_EQ(want.size(), sw * sh);
    EXPECT_EQ(mem, sw * sh);
    EXPECT_EQ(want, std::vector<uint8_t>(out, out + sw * sh));
    FreeMemory(out);
  }
}

TEST(DetectionImage, ScalePositionsHoldPast32767Columns) {
  // A single row 70000 wide at 600 dpi: the 32-bit product X * fx overflows here.
  const uint64_t w = 70000, h = 2;
  std::vector<uint8_t> gray(w * h);
  for (uint64_t x = 0; x < w; ++x) gray[x] = gray[w + x] = x >= 60000 ? 200 : 0;
  uint8_t* out = nullptr;
  uint64_t sw = 0, sh = 0, mem = 0;
  double rx = 0, ry = 0;
  ASSERT_EQ(0, MCDScaleImage(gray.data(), w, h, 600, 100, &out, &sw, &sh, &rx, &ry, &mem));
  ASSERT_EQ(11667u, sw);
  EXPECT_EQ(0, out[9999]);
  EXPECT_EQ(200, out[10001]);
  EXPECT_EQ(200, out[sw - 1]);
  FreeMemory(out);
}

TEST(DetectionImage, GrayLiftsOnlyDarkTintedPixels) {
  NIDATA ni{};
  ni.InImage.ScanMode = 4;
  const uint8_t rgb[] = {35, 5, 8, 30, 10, 12, 60, 10, 10, 39, 0, 39};
  uint8_t gray[4];
  MCDRGBToGray(rgb, 4, 1, gray, &ni);
  EXPECT_EQ(55, gray[0]);
  EXPECT_EQ(30, gray[1]);
  EXPECT_EQ(60, gray[2]);
  EXPECT_EQ(59, gray[3]);
  // Four-byte pixels with the channels after a pad byte.
  ni.InImage.ScanMode = 16;
  const uint8_t padded[] = {99, 35, 5, 8};
  MCDRGBToGray(padded, 1, 1, gray, &ni);
  EXPECT_EQ(55, gray[0]);
}

TEST(DetectionImage, ReduceCutsRoundedMargins) {
  const uint64_t sw = 100, sh = 80;
  const auto scale = Ramp(sw, sh);
  uint8_t* out = nullptr;
  uint64_t rw = 0, rh = 0;
  double l, t, r, b;
  const double mm = 2.0 / 3.0;  // 2 mm at 300 dpi over the ratio 3
  ASSERT_EQ(0, MCDReduceTestArea(scale.data(), sw, sh, &out, &rw, &rh, mm, mm, mm, mm, 300, 300,
                                 &l, &t, &r, &b));
  EXPECT_EQ(8, l);
  EXPECT_EQ(8, b);
  EXPECT_EQ(84u, rw);
  EXPECT_EQ(64u, rh);
  EXPECT_EQ(scale[8 * sw + 8], out[0]);
  EXPECT_EQ(scale[71 * sw + 91], out[rw * rh - 1]);
  FreeMemory(out);
}

TEST(DetectionImage, MarginsThatDontFitLeaveAnEmptyImage) {
  const uint64_t sw = 10, sh = 10;
  const auto scale = Ramp(sw, sh);
  // Truncated 4 + 5 fits into 9 rows but the rounded 5 + 6 does not; 10 + 0 never does;
  // a negative margin would start outside the page and NaN or 1e300 are no pixel count.
  for (auto [top, bottom] : {std::pair{4.6, 5.6}, std::pair{10.0, 0.0}, std::pair{-3.0, 5.0},
                             std::pair{std::nan(""), 1.0}, std::pair{1e300, 0.0}}) {
    uint8_t* out = nullptr;
    uint64_t rw = 7, rh = 7;
    double l = 1, t = 1, r = 1, b = 1;
    EXPECT_EQ(kMcdMarginsDontFit, MCDReduceTestArea(scale.data(), sw, sh, &out, &rw, &rh,
                                                    top * 25.4 / 100, bottom * 25.4 / 100, 0, 0,
                                                    100, 100, &l, &t, &r, &b));
    EXPECT_EQ(0u, rw);
    EXPECT_EQ(0u, rh);
    EXPECT_EQ(nullptr, out);
    std::vector<uint8_t> mark(4, 0);
    EXPECT_EQ(kMcdNoBackground, MCDMarkBackground(out, rw, rh, mark.data(), 0));
  }
}

TEST(DetectionImage, FailedAllocationIsReported) {
  // Sizes past the allocator's limit fail like memory running out.
  const uint8_t px = 0;
  uint8_t* out = nullptr;
  uint64_t sw, sh, mem = 0;
  double rx, ry;
  EXPECT_EQ(kMcdNoMemory, MCDScaleImage(&px, 1ull << 20, 1ull << 20, 100, 100, &out, &sw, &sh,
                                        &rx, &ry, &mem));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0u, mem);
  uint64_t rw, rh;
  double l, t, r, b;
  EXPECT_EQ(kMcdNoMemory, MCDReduceTestArea(&px, 1ull << 20, 1ull << 20, &out, &rw, &rh, 0, 0, 0,
                                            0, 100, 100, &l, &t, &r, &b));
  EXPECT_EQ(nullptr, out);
}

struct MarkResult {
  int32_t result;
  std::vector<uint8_t> mark;
};

MarkResult Mark(const std::vector<uint8_t>& src, uint64_t w, uint64_t h, int flag) {
  MarkResult m{0, std::vector<uint8_t>((w + 2) * (h + 2), 0)};
  m.result = MCDMarkBackground(src.data(), w, h, m.mark.data(), flag);
  return m;
}

TEST(BackgroundMark, UniformPagesUseTheHistogram) {
  const uint64_t w = 60, h = 60;
  EXPECT_EQ(15.0, McdBackgroundLevel(std::vector<uint8_t>(w * h, 10).data(), w, h));
  // Level 15, threshold 20 with flag 0; gray 21 then counts as document.
  auto m = Mark(std::vector<uint8_t>(w * h, 10), w, h, 0);
  EXPECT_EQ(0, m.result);
  EXPECT_EQ(std::vector<uint8_t>(m.mark.size(), 0), m.mark);
  EXPECT_EQ(kMcdNoBackground, Mark(std::vector<uint8_t>(w * h, 0), w, h, 0).result);
}

TEST(BackgroundMark, StepsGiveLevelAndThreshold) {
  // A bright square on background 20: each scan finds steps down and up onto level 20.
  const uint64_t w = 80, h = 80;
  std::vector<uint8_t> src(w * h, 20);
  for (uint64_t y = 20; y < 60; ++y)
    for (uint64_t x = 20; x < 60; ++x) src[y * w + x] = 200;
  // 21 samples of 20 over a divisor of 20 per scan.
  EXPECT_DOUBLE_EQ(21.0, McdBackgroundLevel(src.data(), w, h));
  // A 3 x 3 patch of 27: above 21 + 5, not above the mark_flag threshold (21 + 128) / 2.
  for (uint64_t y = 5; y < 8; ++y)
    for (uint64_t x = 5; x < 8; ++x) src[y * w + x] = 27;
  auto plain = Mark(src, w, h, 0);
  auto flagged = Mark(src, w, h, 1);
  EXPECT_EQ(255, plain.mark[7 * (w + 2) + 7]);
  EXPECT_EQ(0, flagged.mark[7 * (w + 2) + 7]);
  EXPECT_EQ(255, flagged.mark[30 * (w + 2) + 30]);
}

TEST(BackgroundMark, LonePixelIsCleanedExceptOnTheOuterRing) {
  const uint64_t w = 60, h = 60;
  std::vector<uint8_t> src(w * h, 10);
  src[10 * w + 10] = 200;  // interior lone pixel
  src[0 * w + 30] = 200;   // on the marked area's outermost ring
  auto m = Mark(src, w, h, 0);
  ASSERT_EQ(0, m.result);
  EXPECT_EQ(0, m.mark[11 * (w + 2) + 11]);
  EXPECT_EQ(255, m.mark[1 * (w + 2) + 31]);
}

TEST(MarkMorphology, SinglePixelDilationAndErosion) {
  const uint64_t w = 8, h = 8;
  std::vector<uint8_t> src(w * h, 0), dst(w * h, 7);
  src[4 * w + 4] = 255;
  MCDDilation(src.data(), w, h, dst.data());
  for (uint64_t i = 0; i < w * h; ++i) {
    const bool on = i == 4 * w + 4 || i == 4 * w + 3 || i == 3 * w + 4;
    EXPECT_EQ(on ? 255 : 0, dst[i]) << i;
  }
  // Erosion removes only the last pixel of a run before a 0.
  std::fill(src.begin(), src.end(), 0);
  for (uint64_t x = 2; x <= 4; ++x) src[3 * w + x] = 255;
  MCDErosion(src.data(), w, h, dst.data());
  EXPECT_EQ(255, dst[3 * w + 2]);
  EXPECT_EQ(255, dst[3 * w + 3]);
  EXPECT_EQ(0, dst[3 * w + 4]);
}

}  // namespace
