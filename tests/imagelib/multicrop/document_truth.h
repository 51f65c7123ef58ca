// The documents' sizes that a rendered multi-document page's truth gives, and the match
// of a measured size to the nearest one still unmatched.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pages/synth/generated_page.h"

namespace mcd_test {

struct TruthSize {
  double w, h;
};

// Calls f(n, x, y) with the corners of every "document.N" quad (top left, top right,
// bottom right, bottom left).
template <typename F>
void ForEachQuad(const pelvox::synth::GeneratedPage& page, F f) {
  for (const auto& [key, values] : page.truth) {
    if (key.rfind("document.", 0) != 0) continue;
    std::istringstream in(values);
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) in >> x[k] >> y[k];
    f(key.substr(9), x, y);
  }
}

// Side lengths of every quad.
inline std::vector<TruthSize> TruthSizes(const pelvox::synth::GeneratedPage& page) {
  std::vector<TruthSize> sizes;
  ForEachQuad(page, [&](const std::string&, const double* x, const double* y) {
    sizes.push_back({std::hypot(x[1] - x[0], y[1] - y[0]), std::hypot(x[3] - x[0], y[3] - y[0])});
  });
  return sizes;
}

// The page box of every quad: what a crop without deskew hands out. A card's rounded
// corners ("radius.N", pixels) lie inside the quad's corners.
inline std::vector<TruthSize> TruthBoxes(const pelvox::synth::GeneratedPage& page) {
  std::vector<TruthSize> boxes;
  ForEachQuad(page, [&](const std::string& n, const double* x, const double* y) {
    const auto radius = std::find_if(page.truth.begin(), page.truth.end(),
                                     [&](const auto& kv) { return kv.first == "radius." + n; });
    const double r = radius == page.truth.end() ? 0 : std::atof(radius->second.c_str());
    const double w = std::hypot(x[1] - x[0], y[1] - y[0]), h = std::hypot(x[3] - x[0], y[3] - y[0]);
    const double c = std::fabs(x[1] - x[0]) / w, s = std::fabs(y[1] - y[0]) / w;
    boxes.push_back({2 * ((w / 2 - r) * c + (h / 2 - r) * s + r), 2 * ((w / 2 - r) * s + (h / 2 - r) * c + r)});
  });
  return boxes;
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
