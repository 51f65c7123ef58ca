// A rear side cropped from its front: the rear is the front's mirror image, so its border
// is the front's mirrored across the width, shifted by how far the rear's own top-left
// corner lies from the mirrored one (ignored beyond 0.4 inch).
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

struct FrontMirror {
    double sine, cosine;  // of -angle
    int32_t width;        // of the image the borders are in
    float scaleX, scaleY; // source pixels per sample pixel (1 in sample pixels)
    int32_t res;          // sample pixels per inch
};

// `rear` holds the rear's own top and left points; on return the whole border. `measure`
// false keeps the shift 0. Returns the rows the rear lies below the front (for its top
// offset).
int32_t cdcMirrorFrontBorder(CroppingInfo& rear, const CroppingInfo& front, const FrontMirror& m, bool measure);
