#include "imagelib/multicrop/least_square.h"

#include <algorithm>
#include <cmath>

#include "imagelib/multicrop/mcd_log.h"

namespace {

constexpr int kMaxPoints = 35;

// Distance used both for the error of a tilted line and for the end adjustment.
double Distance(double m, double b, double x, double y) {
  return std::fabs(m) >= 1 ? std::fabs((y - b) / m - x) : std::fabs(x * m + b - y);
}

}  // namespace

double MCDLeastSquare(const int32_t* vec_x, const int32_t* vec_y, int32_t n, double* b,
                      double* error, int32_t* first_x, int32_t* first_y, int32_t* last_x,
                      int32_t* last_y) {
  McdTrace trace(4, "\t\t\t\t", "MCDLS", MCD_FILE, __LINE__);
  n = std::clamp(n, 0, kMaxPoints);
  double dirs[kMaxPoints] = {}, sorted[kMaxPoints] = {};
  for (int i = 0; i + 1 < n; ++i) {
    const int dx = vec_x[i + 1] - vec_x[i];
    dirs[i] = dx == 0 ? 10000.0 : std::atan(static_cast<double>(vec_y[i + 1] - vec_y[i]) / dx);
  }
  std::copy(dirs, dirs + n, sorted);
  std::sort(sorted, sorted + n);
  double max_m = 0.0;
  int max_c = 1, run = 1;
  for (int i = 1; i < n; ++i) {
    run = sorted[i] == sorted[i - 1] ? run + 1 : 1;
    if (run > max_c) {
      max_c = run;
      max_m = sorted[i];
    }
  }
  // Unselected tail entries read as 0 (the second y and the fourth x are always read).
  int32_t sel_x[kMaxPoints] = {}, sel_y[kMaxPoints] = {};
  int n_sel = 0;
  for (int j = 0; j < n; ++j) {
    const bool keep = max_c <= 4 || (max_c <= 11 ? max_m - 0.01 < dirs[j] && dirs[j] < max_m + 0.01
                                                 : dirs[j] == max_m);
    if (keep) {
      sel_x[n_sel] = vec_x[j];
      sel_y[n_sel++] = vec_y[j];
    }
  }
  double m = kMcdHorizontal;
  *b = sel_y[1];
  if (max_m != 0.0 && n_sel == 0) {
    *b = 0.0;
    *error = 1000.0;
  } else if (max_m != 0.0) {
    // 64-bit sums: n * sum(x^2) leaves 32 bits on large detection images.
    int64_t sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int j = 0; j < n_sel; ++j) {
      sx += sel_x[j];
      sy += sel_y[j];
      sxx += static_cast<int64_t>(sel_x[j]) * sel_x[j];
      sxy += static_cast<int64_t>(sel_x[j]) * sel_y[j];
    }
    const int64_t det = n_sel * sxx - sx * sx;
    if (det == 0) {
      if (n_sel * static_cast<int64_t>(sel_x[3]) == sx) {
        m = kMcdVertical;
        *b = sel_x[3];
      }
    } else {
      // y on x for every edge: a near-vertical side that drifts by one label pixel gives
      // two columns of samples and a slope of the difference of their mean rows (about
      // half the sampled length), so its angle is about 1 / that slope whatever smaller
      // tilt lies below the pixel step (0.7 instead of 0.26 degrees over 215 rows).
      m = (static_cast<double>(n_sel) * sxy - static_cast<double>(sx) * sy) / det;
      *b = static_cast<double>(sy / n_sel) - static_cast<double>(sx / n_sel) * m;
      if (std::fabs(m) >= 160) {
        m = kMcdVertical;
        *b = sel_x[3];
      } else if (std::fabs(m) < 0.001) {
        m = kMcdHorizontal;
        *b = sel_y[1];
      }
    }
  }
  for (int j = 0; j < n_sel; ++j) {
    if (m == kMcdVertical) *error += std::fabs(sel_x[j] - *b);
    else if (m == kMcdHorizontal) *error += std::fabs(sel_y[j] - *b);
    else *error += Distance(m, *b, sel_x[j], sel_y[j]);
  }
  if (n_sel <= 9) *error += 15.0;
  MDBG(4, "", "\t\t\t\t", "\n   [%s:%d]\n   8\n   error: %f \n", MCD_FILE, __LINE__, *error);
  const bool bounded = *first_x || *first_y || *last_x || *last_y;
  if (bounded && std::fabs(m) > 0.0016 && m != kMcdVertical && n > 0) {
    const auto pull = [&](int32_t* px, int32_t* py, int k) {
      const double d = Distance(m, *b, *px, *py);
      if (d > 1.7 && d < 10 && Distance(m, *b, vec_x[k], vec_y[k]) < 1.7) {
        *px = vec_x[k];
        *py = vec_y[k];
      }
    };
    pull(first_x, first_y, 0);
    pull(last_x, last_y, n - 1);
  }
  trace.Out(MCD_FILE, __LINE__);
  return m;
}
