// The description of one glyph contour the shape classifier compares: frequency
// descriptors of its centroid-distance signal and that signal at 128 samples.
#pragma once
#include <cstdint>

#include "imagelib/orientation/shape_templates.h"
#include "imagelib/toolkit/records.h"

// Descriptors reused for every contour of one call; their blocks live in pool 0 under tag.
struct AOShapeScratch {
    ZRSignal radius;     // distances from the centre, one per contour point
    ZRSignal resampled;  // 128 samples, largest 128
    ZRBuf coefficients, cosines, sines, work, magnitudes;
    ZRCentroid centre;
};

void AOInitShapeScratch(AOShapeScratch& s, ZROwnerTag tag);

// Fills the query's aiFeature and aucRadius (radius from point 0 on) and leaves the
// radius signal and the centre in the scratch. Any toolkit failure is returned, and the
// query is then not to be used.
ZRResult AOMeasureShape(AOShapeScratch& s, const ZRPoint* points, int32_t n, AOShapeTemplate& query);
