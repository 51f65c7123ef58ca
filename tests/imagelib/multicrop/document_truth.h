// The documents' sizes that a rendered multi-document page's truth gives, and the match
// of a measured size to the nearest one still unmatched.
#pragma once
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "tests/pages/synth/generated_page.h"

namespace mcd_test {

struct TruthSize {
  double w, h;
};

// Side lengths of every "document.N" quad (top left, top right, bottom right, bottom left).
inline std::vector<TruthSize> TruthSizes(const pelvox::synth::GeneratedPage& page) {
  std::vector<TruthSize> sizes;
  for (const auto& [key, values] : page.truth) {
    if (key.rfind("document.", 0) != 0) continue;
    std::istringstream in(values);
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) in >> x[k] >> y[k];
    sizes.push_back({std::hypot(x[1] - x[0], y[1] - y[0]), std::hypot(x[3] - x[0], y[3] - y[0])});
  }
  return sizes;
}

// Takes the truth nearest to w x h out of `truth` and returns it.
inline TruthSize TakeNearest(std::vector<TruthSize>* truth, double w, double h) {
  const auto nearest = std::min_element(truth->begin(), truth->end(), [&](const TruthSize& a, const TruthSize& b) {
    return std::fabs(a.w - w) + std::fabs(a.h - h) < std::fabs(b.w - w) + std::fabs(b.h - h);
  });
  const TruthSize found = *nearest;
  truth->erase(nearest);
  return found;
}

}  // namespace mcd_test
