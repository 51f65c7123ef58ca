// Dewarping of book scans: a 17 x 17 grid of source positions per page, resampled onto a
// rectangle; the two pages are laid out side by side (steep binding line) or one above
// the other.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/contour_set.h"
#include "imagelib/utilkit/kit_geometry.h"

// Node (A, B) at index 17 A + B: A along the output columns, B along the output rows.
struct BSCMesh {
    SCPoint node[289];
    SCPoint& at(int a, int b) { return node[17 * a + b]; }
    const SCPoint& at(int a, int b) const { return node[17 * a + b]; }
};

// The angle (whole degrees, -45..44) at which each page's contours line up best; a page
// without contours clear of the margins and the line keeps 0. 0 or -4001.
int32_t bscPageAngle(int32_t width, int32_t height, const BSCLine* line, const SCContourSet* set,
                     int32_t angles[2]);

// The grids (work coordinates) and box sizes of both pages, near page first. 0, or 1
// when a page has no contour points or its binding line turns flat.
int32_t bscBuildMeshes(int32_t width, int32_t height, const uint8_t* flags, const SCContourSet* set,
                       const BSCLine* line, const int32_t angles[2], BSCMesh meshes[2],
                       int32_t boxWidth[2], int32_t boxHeight[2]);

// Lays out and resamples both pages into a new zero-filled block in *destination (a
// previous pointer there is neither used nor released). 0 or -4001.
int32_t bscDewarp(const uint8_t* source, int32_t width, int32_t height, int32_t srcMode, bool steep,
                  const BSCMesh meshes[2], const int32_t boxWidth[2], const int32_t boxHeight[2],
                  int32_t desMode, uint8_t** destination, uint32_t* outWidth, uint32_t* outHeight);

// Fills one page's box at (x, y) of an image outWidth pixels wide; a gray source with a
// colour destination writes nothing.
void bscRemapMesh(const uint8_t* source, int32_t width, int32_t height, int32_t srcMode,
                  int32_t boxWidth, int32_t boxHeight, int32_t x, int32_t y, const BSCMesh* mesh,
                  int32_t outWidth, int32_t desMode, uint8_t* out);
