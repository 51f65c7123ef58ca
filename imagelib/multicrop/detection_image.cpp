/*
 * Prepares the small gray page on which documents are looked for. MCDRGBToGray makes one byte per
 * pixel, MCDScaleImage brings such a page down to about 100 dpi, and MCDReduceTestArea copies out
 * the part inside the margins. The last two allocate their output only when the holder is null, so
 * a buffer brought by the caller must already be large enough.
 */
#include "imagelib/multicrop/detection_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/multicrop/mcd_log.h"

namespace {

// Pixel i has its three colour bytes from i * stride + offset on. With stride 4 and offset 1,
// pixel 2 is read from byte 9.
struct ColourLayout {
  int stride;
  int offset;
};

ColourLayout LayoutOf(const NIDATA* nidata) {
  switch (nidata ? (nidata->InImage.ScanMode & 0x7F) : 0) {
    case 4: return {3, 0};
    case 8: return {4, 0};
    case 16: return {4, 1};
    default: return {0, 0};
  }
}

// 300 dpi gives 3.0 and 150 gives 1.5; 100 dpi or less gives 1.0, so a page is never enlarged.
double RatioOf(uint16_t resolution) { return resolution > 100 ? resolution / 100.0 : 1.0; }

// Round half up on the fraction left by truncation.
double RoundMargin(double v) {
  double n = std::trunc(v);
  return v - n >= 0.5 ? n + 1 : n;
}

}  // namespace

int32_t MCDRGBToGray(const uint8_t* colour, uint64_t width, uint64_t height, uint8_t* gray,
                     const NIDATA* nidata) {
  McdTrace trace(2, "\t", "MCDRGBToGray", MCD_FILE, __LINE__);
  const ColourLayout layout = LayoutOf(nidata);
  const uint64_t n = width * height;
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* p = colour + i * layout.stride + layout.offset;
    const int a = p[0], b = p[1], c = p[2];
    const int m = std::max({a, b, c});
    // Tinted means that some channel lies more than 25 below the brightest. (38, 10, 30) differs
    // by 28 and becomes 58, while (38, 20, 30) differs by 18 and stays 38. A lifted pixel ends
    // between 46 and 59, so the byte cannot overflow.
    const bool tinted = m - a > 25 || m - b > 25 || m - c > 25;
    gray[i] = static_cast<uint8_t>(m <= 39 && tinted ? m + 20 : m);
  }
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

int32_t MCDScaleImage(const uint8_t* gray, uint64_t width, uint64_t height,
                      uint16_t resolution_X, uint16_t resolution_Y, uint8_t** scale_image,
                      uint64_t* scale_Width, uint64_t* scale_Height, double* ScaleRatio_X,
                      double* ScaleRatio_Y, uint64_t* mem_used) {
  McdTrace trace(2, "\t", "MCDScale", MCD_FILE, __LINE__);
  const double rx = RatioOf(resolution_X), ry = RatioOf(resolution_Y);
  // Rounded up, so a partly filled last column or row is kept: 2551 pixels at a ratio of 3 give
  // 851.
  const uint64_t sw = static_cast<uint64_t>(std::ceil(width / rx));
  const uint64_t sh = static_cast<uint64_t>(std::ceil(height / ry));
  *ScaleRatio_X = rx;
  *ScaleRatio_Y = ry;
  *scale_Width = sw;
  *scale_Height = sh;
  // mem_used grows only for a buffer made here, not for one the caller brought.
  if (*scale_image == nullptr) {
    *scale_image = static_cast<uint8_t*>(AllocateMemory(nullptr, sw * sh, kAllocZeroFill));
    // Null for an empty page is not a failure, since no bytes were asked for.
    if (*scale_image == nullptr && sw * sh != 0) return kMcdNoMemory;
    *mem_used += sw * sh;
  }
  uint8_t* out = *scale_image;
  if (rx == 1.0 && ry == 1.0) {
    if (width * height != 0) std::memcpy(out, gray, width * height);
    trace.Out(MCD_FILE, __LINE__);
    return 0;
  }
  // Positions in 64 bits: the 16.16 products overflow 32 bits past 32767 pixels.
  const int64_t fx = static_cast<int32_t>(rx * 65536), fy = static_cast<int32_t>(ry * 65536);
  const int64_t w = static_cast<int64_t>(width), h = static_cast<int64_t>(height);
  for (uint64_t Y = 0; Y < sh; ++Y) {
    // The step is the ratio in 16.16 fixed point, and the shift drops the fraction: at a ratio of
    // 1.5, rows 0, 1, 2 read from source rows 0, 1, 3.
    const int64_t sy = std::min((static_cast<int64_t>(Y) * fy) >> 16, h - 1);
    const bool lastRow = sy > h - 2;
    // The last row has no row below it and is averaged with the one above instead. On a page one
    // row high both indexes are 0. Columns are handled the same way, and the bottom right pixel is
    // copied alone.
    const int64_t y0 = lastRow ? std::max<int64_t>(sy - 1, 0) : sy, y1 = lastRow ? sy : sy + 1;
    for (uint64_t X = 0; X < sw; ++X) {
      const int64_t sx = std::min((static_cast<int64_t>(X) * fx) >> 16, w - 1);
      const bool lastCol = sx > w - 2;
      uint8_t& dst = out[Y * sw + X];
      if (lastRow && lastCol) {
        dst = gray[sy * w + sx];
        continue;
      }
      const int64_t x0 = lastCol ? std::max<int64_t>(sx - 1, 0) : sx, x1 = lastCol ? sx : sx + 1;
      // Both stages round down, so the result can fall below the true mean: 0, 1 over 1, 2 gives 0
      // and 1, then 0, although the mean is 1. At ratios above 2 the source pixels between the
      // samples are skipped.
      const int upper = (gray[y0 * w + x0] + gray[y0 * w + x1]) >> 1;
      const int lower = (gray[y1 * w + x0] + gray[y1 * w + x1]) >> 1;
      dst = static_cast<uint8_t>((upper + lower) >> 1);
    }
  }
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

int32_t MCDReduceTestArea(const uint8_t* scale_image, uint64_t scale_Width,
                          uint64_t scale_Height, uint8_t** Reduce_image,
                          uint64_t* Reduce_width, uint64_t* Reduce_height, double top,
                          double bottom, double left, double right, int32_t resolution_X,
                          int32_t resolution_Y, double* reduce_left, double* reduce_top,
                          double* reduce_right, double* reduce_bottom) {
  McdTrace trace(2, "\t", "MCDReduce", MCD_FILE, __LINE__);
  // The margins were divided by the ratio but the resolution was not, which together gives pixels
  // of the reduced page. A 6 mm margin at 300 dpi and ratio 3 arrives as 2 and gives 23.6, rounded
  // to 24.
  const double t = top / 25.4 * resolution_Y, b = bottom / 25.4 * resolution_Y;
  const double l = left / 25.4 * resolution_X, r = right / 25.4 * resolution_X;
  // Each margin on its own must lie on the page: a negative one would start the area
  // before it, and NaN or a huge one cannot be converted to a count of pixels.
  const auto fits = [](double lo, double hi, uint64_t size) {
    const auto onPage = [size](double v) { return v >= 0 && v <= static_cast<double>(size); };
    return onPage(lo) && onPage(hi) &&
           static_cast<int64_t>(lo) + static_cast<int64_t>(hi) <= static_cast<int64_t>(size) - 1;
  };
  // Rounding up can still take a pair past the page; such margins do not fit either.
  const bool rounded = RoundMargin(t) + RoundMargin(b) <= static_cast<double>(scale_Height) &&
                       RoundMargin(l) + RoundMargin(r) <= static_cast<double>(scale_Width);
  // On 100 pixels, 49.6 and 50.6 pass fits as 49 + 50 = 99 but round to 50 + 51 = 101 and are
  // refused. 49.6 and 50 round to exactly 100 and are accepted, which leaves a size of 0.
  if (!fits(t, b, scale_Height) || !fits(l, r, scale_Width) || !rounded) {
    // An empty image: the background mark finds nothing and the page is handed back.
    *Reduce_width = *Reduce_height = 0;
    *reduce_left = *reduce_top = *reduce_right = *reduce_bottom = 0;
    return kMcdMarginsDontFit;
  }
  *reduce_left = RoundMargin(l);
  *reduce_top = RoundMargin(t);
  *reduce_right = RoundMargin(r);
  *reduce_bottom = RoundMargin(b);
  // These unsigned differences cannot wrap, because the rounded sums were checked against the page
  // size above.
  const uint64_t rw = scale_Width - static_cast<uint64_t>(*reduce_left + *reduce_right);
  const uint64_t rh = scale_Height - static_cast<uint64_t>(*reduce_top + *reduce_bottom);
  *Reduce_width = rw;
  *Reduce_height = rh;
  if (*Reduce_image == nullptr) {
    *Reduce_image = static_cast<uint8_t*>(AllocateMemory(nullptr, rw * rh, kAllocZeroFill));
    // Null counts as a failure only when there were bytes to allocate; accepted margins can leave
    // an area of 0.
    if (*Reduce_image == nullptr && rw * rh != 0) return kMcdNoMemory;
  }
  // Left and top set where the copy starts; right and bottom take effect through rw and rh alone.
  const uint64_t x0 = static_cast<uint64_t>(*reduce_left), y0 = static_cast<uint64_t>(*reduce_top);
  for (uint64_t i = 0; i < rh; ++i)
    std::memcpy(*Reduce_image + i * rw, scale_image + (y0 + i) * scale_Width + x0, rw);
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}
