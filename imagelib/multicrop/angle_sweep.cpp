#include "imagelib/multicrop/angle_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Level of one side: from the extreme toward the middle, the first value shared by more
// than 25 points, else the most shared (values held by one point are passed over).
int32_t SideLevel(const std::vector<int32_t>& counts, int32_t base, int32_t from, int32_t to, int dir,
                  int32_t fallback) {
  int32_t best = fallback, bestK = 1;
  for (int32_t v = from; dir > 0 ? v < to : v > to; v += dir) {
    const int32_t k = counts[v - base];
    if (k > 25) return v;
    if (k > bestK) {
      bestK = k;
      best = v;
    }
  }
  return best;
}

struct AngleResult {
  int32_t level[4];    // left, top, right, bottom
  int32_t extreme[4];  // min X', min Y', max X', max Y'
  int point[4];        // index of each side's first extreme point
  int score = 0;
  int rightBorder = 0, bottomBorder = 0;
  int32_t spanX = 0, spanY = 0;
};

AngleResult Evaluate(const McdOutline& o, double a, const int32_t* rect, int64_t W, int64_t H,
                     std::vector<int32_t>& cx, std::vector<int32_t>& cy) {
  AngleResult r{};
  const double c = std::cos(a), s = std::sin(a);
  int32_t X[kMcdMaxOutline], Y[kMcdMaxOutline];
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < o.n; ++i) {
    X[i] = static_cast<int32_t>(o.x[i] * c - o.y[i] * s);
    Y[i] = static_cast<int32_t>(o.x[i] * s + o.y[i] * c);
    if (i == 0 || X[i] < minX) minX = X[i], r.point[0] = i;
    if (i == 0 || Y[i] < minY) minY = Y[i], r.point[1] = i;
    if (i == 0 || X[i] > maxX) maxX = X[i], r.point[2] = i;
    if (i == 0 || Y[i] > maxY) maxY = Y[i], r.point[3] = i;
    r.bottomBorder += o.y[i] >= H - 3 && o.y[i] <= H - 1;
    r.rightBorder += o.x[i] >= W - 3 && o.x[i] <= W - 1;
  }
  r.extreme[0] = minX, r.extreme[1] = minY, r.extreme[2] = maxX, r.extreme[3] = maxY;
  if (o.n == 0) {
    std::copy(rect, rect + 4, r.level);
    return r;
  }
  cx.assign(maxX - minX + 1, 0);
  cy.assign(maxY - minY + 1, 0);
  for (int i = 0; i < o.n; ++i) {
    ++cx[X[i] - minX];
    ++cy[Y[i] - minY];
  }
  const int32_t midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
  r.level[0] = SideLevel(cx, minX, minX, midX, 1, rect[0]);
  r.level[1] = SideLevel(cy, minY, minY, midY, 1, rect[1]);
  r.level[2] = SideLevel(cx, minX, maxX, midX, -1, rect[2]);
  r.level[3] = SideLevel(cy, minY, maxY, midY, -1, rect[3]);
  for (int i = 0; i < o.n; ++i) {
    r.score += std::abs(X[i] - r.level[0]) < 3;
    r.score += std::abs(Y[i] - r.level[1]) < 3;
    r.score += std::abs(X[i] - r.level[2]) < 3;
    r.score += std::abs(Y[i] - r.level[3]) < 3;
  }
  r.spanX = (maxX - minX) / 20;
  r.spanY = (maxY - minY) / 20;
  return r;
}

// Levels of an angle; right and bottom go back to the rectangle when many points lie on
// the page border.
void TakeLevels(const AngleResult& r, const int32_t* rect, McdSweep* s) {
  s->L = r.level[0], s->T = r.level[1], s->R = r.level[2], s->B = r.level[3];
  if (r.rightBorder > 25 && std::abs(s->R - rect[2]) > r.spanX && rect[2] > s->R) s->R = rect[2];
  if (r.bottomBorder > 25 && std::abs(s->B - rect[3]) > r.spanY && rect[3] > s->B) s->B = rect[3];
}

}  // namespace

McdSweep McdSweepAngle(const McdOutline& o, double t, const int32_t rect[4], int64_t W, int64_t H) {
  McdSweep best;
  best.L = rect[0], best.T = rect[1], best.R = rect[2], best.B = rect[3];
  int bestScore = 0;
  bool locked = false;
  int32_t rememberedExtreme[4] = {};
  std::vector<int32_t> cx, cy;
  AngleResult centre{};
  double centreAngle = 0, centreGap = 1;
  // About 61 angles, a grown by adding 0.001 each time.
  const double last = 0.03 - t;
  for (double a = -0.03 - t; a < last + 0.0005; a += 0.001) {
    const AngleResult r = Evaluate(o, a, rect, W, H, cx, cy);
    const bool atCentre = std::fabs(a + t) < 0.001;
    if (atCentre && std::fabs(a + t) < centreGap) centre = r, centreAngle = a, centreGap = std::fabs(a + t);
    const bool oneBelow = atCentre && !locked && r.score == bestScore - 1;
    if ((!locked && r.score >= bestScore) || oneBelow) {
      bestScore = r.score;
      best.angle = a;
      TakeLevels(r, rect, &best);
      for (int k = 0; k < 4; ++k) {
        best.side_x[k] = o.x[r.point[k]];
        best.side_y[k] = o.y[r.point[k]];
        rememberedExtreme[k] = r.extreme[k];
      }
      locked = locked || oneBelow;
    } else if (std::abs(r.score - bestScore) <= 49 && o.n > 0) {
      for (int k = 0; k < 4; ++k) {
        const bool further = k < 2 ? r.extreme[k] < rememberedExtreme[k] : r.extreme[k] > rememberedExtreme[k];
        if (further && rememberedExtreme[k] != 0) {
          best.side_x[k] = o.x[r.point[k]];
          best.side_y[k] = o.y[r.point[k]];
          rememberedExtreme[k] = r.extreme[k];
        }
      }
    }
  }
  // Scores stay within a few points of each other over a band of angles around the true
  // one, often highest at its ends; taking the last best walked an upright card to the
  // band's end (0.005). The corner stage's angle stands when it scores within 2 % of the
  // best. Without outline points every angle is taken in turn and the last one stays.
  if (!locked && o.n > 0 && centreGap < 1 && centre.score >= bestScore - std::max(1, bestScore / 50)) {
    best.angle = centreAngle;
    TakeLevels(centre, rect, &best);
  }
  return best;
}
