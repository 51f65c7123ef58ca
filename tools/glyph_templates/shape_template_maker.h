// A shape template from an upright reference contour, with acceptance limits set from
// the spread of sample contours of the same glyph (other sizes, small turns).
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/orientation/shape_templates.h"
#include "tools/glyph_templates/glyph_contour.h"

namespace glyphs {

// How one contour compares with a template along the classifier's own steps.
struct Comparison {
    bool measured = false;
    double projection = 0;
    uint32_t l1 = 0;
    bool aligned = false;   // a start found within the alignment band of an upright line
    int64_t turnNeed = 0;   // smallest turn limit that passes
    double ratio = 0;       // width x 10000 / height at the start (0 when too thin)
    int32_t vote = -1;      // the angle the classifier would vote on an upright page
};

Comparison Compare(const AOShapeTemplate& t, const std::vector<ZRPoint>& points, int model);

// False when the reference has no usable start point or fails its own comparison.
bool MakeTemplate(const Traced& reference, const std::vector<Traced>& samples, uint32_t code, const char* label,
                  int model, AOShapeTemplate& out);

// Whether the template's checks accept the comparison (the classifier's tests).
bool Accepts(const AOShapeTemplate& t, const Comparison& c);

// Whether the template accepts its glyph turned half a turn without voting 180: a glyph
// that looks the same that way up votes the same angle whatever the page's turn.
bool AcceptsUnturned(const AOShapeTemplate& t, const std::vector<Traced>& halfTurned, int model);

}  // namespace glyphs
