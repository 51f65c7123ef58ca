// The background mask of a side (pROI) for switching the backing: everything outside the
// found borders gets the fill value, first along each border line out to the image side
// and in up to the document's edge, then by growing that region up to the edges, and
// last over the dark shadow band a border has.
//
// An edge pixel is an edge-map byte with a bit of the edge mask; a pixel "touches" an
// edge when it or one of the reach - 1 pixels on either side across the walk is one, the
// reach being min(16, round(ratio * res)). Reads and writes stay inside W x H.
#pragma once

#include <cstdint>

struct RoiPlanes {
    const uint8_t* edge;  // may be null: the borders alone decide
    int32_t edgeStride;
    uint8_t* mask;
    int32_t maskStride;
    int32_t width, height, res;
};

// Marks outside the found borders (found, x and y in the order top, left, right, bottom;
// tan: tangent of -angle). Results: 1; 2 nothing done (no mask, an empty size or res
// under 50); -2 a flag or coordinate array missing.
int cdcSetROIBorders(int32_t edgeMask, uint8_t fill, const RoiPlanes& p, double tan, double ratio,
                     const int32_t* found, const int32_t* borderX, const int32_t* borderY);

// The found borders the backing lies beyond (found, x and y in the order top, left,
// right, bottom; tan: tangent of -angle).
struct RoiBorders {
    const int32_t* found;
    const int32_t* x;
    const int32_t* y;
    double tan;
};

// Grows the marked region over pixels clear of edges; with `borders`, only over pixels
// beyond one of them: content inside the sheet as dark as the backing and touching its
// edge is not the backing. Then, with shadow filling on and a
// luminance limit above 23, a negative margin (top, left, right, bottom) extends it over
// dark pixels into the document by at most -margin - 1 pixels. Results: 1 (also without
// an edge map: nothing to grow against); 2 nothing done; -9 memory.
int cdcFillROIBorders(int32_t edgeMask, uint8_t fill, const uint8_t* lum, int32_t lumStride, const RoiPlanes& p,
                      double ratio, int32_t shadowFilling, int32_t lumLimit, const int32_t margins[4],
                      const RoiBorders* borders = nullptr);
