/*
 * Measures the overlap of two quads by cutting one along the edges of the other. QuadIoU first
 * sorts the corners of both around their centres, because Area and Clip need them in order along
 * the outline.
 */
#include "bench/imagelib/multicrop/quad_overlap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct P {
  double x, y;
};

// Corners counter-clockwise around their centre.
std::vector<P> Ordered(const double q[4][2]) {
  std::vector<P> v(4);
  double cx = 0, cy = 0;
  for (int k = 0; k < 4; ++k) v[k] = {q[k][0], q[k][1]}, cx += q[k][0] / 4, cy += q[k][1] / 4;
  std::sort(v.begin(), v.end(), [&](const P& a, const P& b) {
    return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
  });
  return v;
}

// Shoelace formula; the absolute value makes either direction of travel give the same area.
double Area(const std::vector<P>& v) {
  double s = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const P& a = v[i];
    const P& b = v[(i + 1) % v.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return std::fabs(s) / 2;
}

double Side(const P& a, const P& b, const P& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// The part of `subject` on the inner side of every edge of the convex `clip`.
std::vector<P> Clip(std::vector<P> subject, const std::vector<P>& clip) {
  // Flips the side test when clip runs the other way round, so inside is never negative.
  const double sense = Side(clip[0], clip[1], clip[2]) >= 0 ? 1 : -1;
  for (size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
    const P a = clip[i], b = clip[(i + 1) % clip.size()];
    std::vector<P> out;
    for (size_t j = 0; j < subject.size(); ++j) {
      const P p = subject[j], q = subject[(j + 1) % subject.size()];
      const double sp = sense * Side(a, b, p), sq = sense * Side(a, b, q);
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        // The signs differ here, so the divisor is not 0. With sp 3 and sq -1 the crossing lies
        // 0.75 of the way from p to q.
        const double t = sp / (sp - sq);
        out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    subject = std::move(out);
  }
  return subject;
}

}  // namespace

double QuadIoU(const double a[4][2], const double b[4][2]) {
  const std::vector<P> pa = Ordered(a), pb = Ordered(b);
  const double areaA = Area(pa), areaB = Area(pb);
  if (areaA <= 0 || areaB <= 0) return 0;
  const std::vector<P> both = Clip(pa, pb);
  const double inter = both.size() < 3 ? 0 : Area(both);
  // Two 10 x 10 squares shifted by 5 share 50 of 150, giving 0.33.
  return inter / (areaA + areaB - inter);
}
