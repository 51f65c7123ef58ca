// Antialiased shapes drawn as coverage: rules, boxes, rings, discs and pen strokes.
#pragma once

#include <vector>

#include "tests/pages/synth/planes.h"

namespace pelvox::synth {

void FillRect(Plane& p, int x0, int y0, int x1, int y1, float value = 1.f);
void Ring(Plane& p, double cx, double cy, double radius, double thickness);
void Disc(Plane& p, double cx, double cy, double radius);
// A pen line through the points (x, y pairs), `width` pixels wide.
void Stroke(Plane& p, const std::vector<double>& xy, double width);

}  // namespace pelvox::synth
