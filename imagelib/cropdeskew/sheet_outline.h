// Where a sheet ends: the edge between the backing and the paper, traced along each of
// the sheet's sides on the 100-dpi luminance sample. For each line across a side (a
// column for the top and bottom, a row for the left and right) the trace finds, from the
// image's side inward, the first pixels that are no longer the backing. The sheet's
// content lies inward of its outermost paper, so text, rules, boxes and bands never decide
// where it ends; one as dark or as light as the backing right at the edge only moves the
// lines through it inward. A side's line is the outermost line under the sheet's angle
// that the points support: a few stray points (a speck, a streak on the backing) are
// passed over, and the points of the edge itself are never cut, even where the angle is
// a little off. Where the image shows no backing beyond a side (paper on its outermost
// line), the side is the image's border.
//
// A backing within noise of the paper shows the sheet only by the shadow it casts along
// an edge: there the paper starts inside the shadow. A side that shows neither backing nor
// a shadow along it is taken as the image's border: the crop keeps the backing there
// rather than guess from the content.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/pixel_layout.h"

// An 8-bit luminance image (the 100-dpi sample).
struct SampleLuma {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, step = 0;
};

struct OutlineRequest {
    SampleLuma luma;
    // The top's first row: rows above it were carried over from the strip before.
    int32_t firstRow = 0;
    // Paper on the first row is the sheet going on past it. When not, the rows carried
    // over may hold the end of the sheet before: the top needs backing above the paper.
    bool firstRowIsBorder = true;
    int32_t backing = -1;  // as measured; -1 when not known
    bool stripedBacking = false;  // stripes down the feed: its level differs column by column
    // The rough box the paper's level is taken in (columns and rows; right and bottom
    // exclusive).
    int32_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    // The sheet's lines: y - x tan is constant along its top and bottom, x + y tan along
    // its left and right (tan of minus the engine's angle).
    double tan = 0;
};

// The source image the sample was taken from, where each side is placed to a pixel: the
// same trace, on the source's lines across the side in a band of two sample steps each
// way about the sample's line, and the outermost line its points support.
struct OutlineSource {
    const uint8_t* pixels = nullptr;
    CdcPixelLayout layout;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    double scaleX = 1, scaleY = 1;  // source pixels a sample pixel
    int32_t sampleTop = 0;          // sample rows above the source's first (carried over)
};

// Sides in the engine's order.
enum : int { kOutlineTop = 0, kOutlineLeft = 1, kOutlineRight = 2, kOutlineBottom = 3 };

struct SheetOutline {
    int32_t paper = -1, backing = -1;  // the levels told apart (backing -1: within noise)
    bool seen[4] = {false, false, false, false};  // the side's line was found
    bool past[4] = {false, false, false, false};  // the sheet goes on past the image's border there
    // Top and bottom: y - x tan of the sheet's first and last rows; left and right: x + y
    // tan of its first and last columns (sample pixels, the pixels themselves).
    double line[4] = {0, 0, 0, 0};
    // The outermost point on each side's line, and the extent of the points along it.
    int32_t x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
    int32_t from[4] = {0, 0, 0, 0}, to[4] = {0, 0, 0, 0};
    // The sheet's angle as its traced edges show it (degrees, positive when the top
    // rises to the right), where they are long and straight enough to tell.
    bool angleTraced = false;
    double angle = 0;
    // Each side seen inside the image placed on the source: a point of its line, in
    // source pixels (the sheet's first row or column for the top and left, one past its
    // last for the bottom and right).
    bool placed[4] = {false, false, false, false};
    double placeX[4] = {0, 0, 0, 0}, placeY[4] = {0, 0, 0, 0};
};

// 1 with the sides found in `outline` (and placed on `source` when given); 0 when the
// image shows no paper level (nothing seen); -9 when a work buffer is missing; -2 for a
// bad request.
int cdcTraceSheetOutline(const OutlineRequest& request, SheetOutline* outline, const OutlineSource* source = nullptr);
// Whether the image's rim shows the backing beyond a sheet edge (over most of the rim, or
// along one side from corner to corner), with the levels the outline is traced against.
bool cdcSheetOutlineShowsBacking(const OutlineRequest& request);
