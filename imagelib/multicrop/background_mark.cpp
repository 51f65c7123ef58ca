#include "imagelib/multicrop/background_mark.h"

#include <algorithm>
#include <cstring>

#include "imagelib/multicrop/mcd_log.h"

namespace {

constexpr int kSamplesPerScan = 21;

// One of the four edge-step scans: lines of len pixels from base with stride along
// them, in scan order. Carries state and count from line to line.
struct StepScan {
  const uint8_t* img;
  int state = 0;
  int count = 0;
  long sum = 0;

  bool Full() const { return count >= kSamplesPerScan; }

  void Line(int64_t base, int64_t stride, int64_t len) {
    for (int64_t u = 5; u <= len - 7 && !Full(); ++u) {
      const int a = img[base + u * stride], b = img[base + (u + 1) * stride];
      int from;  // first of the five pixels averaged
      int next;
      if (b - a > 30 && state != 2) {
        from = static_cast<int>(u - 5);
        next = 1;
      } else if (a - b > 30 && state != 1) {
        from = static_cast<int>(u + 1);
        next = 2;
      } else {
        continue;
      }
      int total = 0;
      for (int k = 0; k < 5; ++k) total += img[base + (from + k) * stride];
      const int sample = total / 5;
      if (sample < 45) {
        sum += sample;
        ++count;
        state = next;
      }
    }
  }
};

double LevelFromHistogram(const uint8_t* source, uint64_t n) {
  uint64_t hist[256] = {};
  for (uint64_t i = 0; i + 1 < n; ++i) ++hist[source[i]];
  for (int b = 1; b <= 69; ++b)
    if (hist[b] >= hist[b - 1] && hist[b] >= hist[b + 1] && hist[b] > 2000) return b + 5;
  return -1;
}

// Peaks of a page's histogram below 70, each level counted with its two neighbours.
struct DarkPeaks {
  uint64_t n, hist[73] = {};  // level v at v + 1, with an empty bin each side
  DarkPeaks(const uint8_t* source, uint64_t count) : n(count) {
    for (uint64_t i = 0; i < n; ++i)
      if (source[i] < 71) ++hist[source[i] + 1];
  }
  uint64_t Near(int b) const { return hist[b] + hist[b + 1] + hist[b + 2]; }  // levels b-1 .. b+1
  // The darkest level from lo to hi (within 0 .. 69) where the counts peak and hold at
  // least 1/share of the page; -1 when there is none.
  int First(int lo, int hi, uint64_t share) const {
    for (int b = std::max(lo, 0); b <= std::min(hi, 69); ++b)
      if (Near(b) * share >= n && Near(b) >= (b ? Near(b - 1) : 0) && Near(b) >= Near(b + 1)) return b;
    return -1;
  }
};

}  // namespace

double McdBackgroundLevel(const uint8_t* source, uint64_t w, uint64_t h) {
  const int64_t W = static_cast<int64_t>(w), H = static_cast<int64_t>(h);
  long total = 0;
  int successful = 0;
  const auto finish = [&](const StepScan& s) {
    if (s.Full()) {
      total += s.sum;
      ++successful;
    }
  };
  StepScan rows{source};
  for (int64_t y = 0; y < H && !rows.Full(); ++y) rows.Line(y * W, 1, W);
  finish(rows);
  StepScan cols{source};
  for (int64_t x = W - 1; x >= 1 && !cols.Full(); --x) cols.Line(x, W, H);
  finish(cols);
  StepScan back{source};
  for (int64_t y = H - 1; y >= 1 && !back.Full(); --y) back.Line(y * W + W - 1, -1, W);
  finish(back);
  StepScan up{source};
  for (int64_t x = 0; x < W && !up.Full(); ++x) up.Line((H - 1) * W + x, -W, H);
  finish(up);
  // 21 samples per scan over a divisor of 20, as the level was always taken.
  double avg = successful ? static_cast<double>(total) / (20.0 * successful) : -1;
  // Steps are sampled on their dark side. Beside a bright document that is the lid; on
  // a page of dark papers (40-55 on a lid of 20-27) the lid-to-paper step is too small,
  // and the samples are taken on the papers themselves (beside a picture or light print),
  // 10-20 above the lid: the papers then lie below the threshold and are taken for lid.
  // When a paper lies there, between the lid's own level (the page's darkest large peak:
  // the lid shows around the documents) and the threshold, the level is the lid's, 5 above
  // its peak as the histogram level is.
  if (successful) {
    const DarkPeaks peaks(source, w * h);
    const int lid = peaks.First(0, 69, 20);
    if (lid >= 0 && avg > lid + 8 && peaks.First(lid + 9, static_cast<int>(avg + 5), 100) >= 0) avg = lid + 5;
  }
  MDBG(2, "", "\t", "\n [%s:%d]  \n background_avg: %f \n", MCD_FILE, __LINE__, avg);
  return successful ? avg : LevelFromHistogram(source, w * h);
}

int32_t MCDMarkBackground(const uint8_t* source, uint64_t w, uint64_t h, uint8_t* mark,
                          int32_t mark_flag) {
  McdTrace trace(2, "\t", "MCDMark", MCD_FILE, __LINE__);
  const double level = McdBackgroundLevel(source, w, h);
  if (level < 0) {
    MDBG(2, "", "\t", "\n [%s:%d]  \n %s \n", MCD_FILE, __LINE__, "Didn't find black background!");
    return kMcdNoBackground;
  }
  const double T = mark_flag == 1 ? (level + 128) / 2 : level + 5;
  const uint64_t mw = w + 2;
  for (uint64_t y = 0; y < h; ++y)
    for (uint64_t x = 0; x < w; ++x) {
      const uint8_t p = source[y * w + x];
      mark[(y + 1) * mw + x + 1] = p > T && p > 25 ? 255 : 0;
    }
  for (uint64_t y = 2; y + 1 <= h; ++y)
    for (uint64_t x = 2; x + 1 <= w; ++x) {
      uint8_t* c = mark + y * mw + x;
      if (*c != 255) continue;
      int zeros = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dy || dx) && c[dy * static_cast<int64_t>(mw) + dx] == 0) ++zeros;
      if (zeros > 4) *c = 0;
    }
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

namespace {

bool Interior(uint64_t x, uint64_t y, uint64_t w, uint64_t h) {
  return x >= 2 && y >= 2 && x + 2 < w && y + 2 < h;
}

}  // namespace

int32_t MCDDilation(const uint8_t* source, uint64_t width, uint64_t height, uint8_t* destination) {
  McdTrace trace(2, "\t", "MCDDil", MCD_FILE, __LINE__);
  const auto set = [&](uint64_t x, uint64_t y) {
    return Interior(x, y, width, height) && source[y * width + x] == 255;
  };
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x) {
      const uint64_t i = y * width + x;
      uint8_t v = Interior(x, y, width, height) ? (source[i] == 255 ? 255 : 0) : source[i];
      if ((x + 1 < width && set(x + 1, y)) || (y + 1 < height && set(x, y + 1))) v = 255;
      destination[i] = v;
    }
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

int32_t MCDErosion(const uint8_t* source, uint64_t width, uint64_t height, uint8_t* destination) {
  McdTrace trace(2, "\t", "MCDEro", MCD_FILE, __LINE__);
  if (width * height != 0) std::memcpy(destination, source, width * height);
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x) {
      const uint64_t i = y * width + x;
      if (Interior(x, y, width, height) && source[i] == 255 && source[i + 1] == 0)
        destination[i] = 0;
    }
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}
