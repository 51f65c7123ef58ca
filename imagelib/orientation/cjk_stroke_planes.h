// The nine work planes of stroke tracing: five edge marks and four ink-run lengths.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

enum AOStrokePlane {
    kMarkLeft = 0,   // starts vertical traces
    kMarkTop,        // starts horizontal traces
    kMarkBottom,     // starts marking traces
    kMarkLowerLeft,  // starts falling traces
    kMarkUpperLeft,  // starts rising traces
    kRunHorz,
    kRunVert,
    kRunRise,        // along the upper-right / lower-left diagonal
    kRunFall,        // along the upper-left / lower-right diagonal
};

constexpr uint8_t kMarkOpen = 255;      // an edge mark not yet taken
constexpr uint8_t kMarkTaken = 128; // visited by a trace

struct AOPlaneSet {
    uint8_t* plane[kAOStrokePlaneCount];
    const uint8_t* image;
    int cols, rows, stride;

    bool Inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < cols; }
    uint8_t& At(int p, int r, int c) const { return plane[p][r * stride + c]; }
    // Out-of-region positions read as 0 (no open mark, no run, not ink).
    uint8_t Get(int p, int r, int c) const { return Inside(r, c) ? At(p, r, c) : 0; }
    bool Ink(int r, int c) const { return Inside(r, c) && image[r * stride + c] == 0; }
};

// Planes laid one after the other from `buffer`, each rows x stride bytes.
AOPlaneSet AOMakePlaneSet(const uint8_t* image, uint8_t* buffer, int cols, int rows, int stride);

// Edge marks (NOT pixel AND neighbour, the border repeated) and run lengths (other ink
// pixels in the run through an ink pixel, at most 255).
void AOFillStrokePlanes(const AOPlaneSet& set);
