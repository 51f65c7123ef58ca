// Paints with the bytes of a threshold set (see cell_paint_sets.h).
#include "imagelib/threshold/cell_paint_sets.h"

#include "imagelib/threshold/cell_paint.h"

namespace orvel {

namespace {

// A cross of n x n cells around the cell at (0, 0), each arm with its own byte.
void PaintArms(const uint8_t* g, uint8_t* out, int64_t stride, int n, const ThresholdBytes& t)
{
    // The five areas share no pixel, so the order of the calls has no effect. With n = 2 the arms
    // reach rows and columns -2 to 3, and the four 2 x 2 corner areas stay as they were.
    PaintAtOrBelow(g, out, stride, 0, n - 1, -n, -1, t.left);
    PaintAtOrBelow(g, out, stride, 0, n - 1, 0, n - 1, t.centre);
    PaintAtOrBelow(g, out, stride, 0, n - 1, n, 2 * n - 1, t.right);
    PaintAtOrBelow(g, out, stride, -n, -1, 0, n - 1, t.top);
    PaintAtOrBelow(g, out, stride, n, 2 * n - 1, 0, n - 1, t.bottom);
}

}  // namespace

void PaintPixelCross(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t)
{
    // A cell size of 1 shrinks each arm to one pixel: left is column -1, right column 1, top row
    // -1 and bottom row 1.
    PaintArms(g, out, stride, 1, t);
}

void PaintPixelBlock3x3(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t)
{
    PaintAtOrBelow(g, out, stride, 0, 0, -1, -1, t.left);
    PaintAtOrBelow(g, out, stride, 0, 0, 0, 0, t.centre);
    PaintAtOrBelow(g, out, stride, 0, 0, 1, 1, t.right);
    // Rows -1 and 1 span all three columns, so the corner pixels are judged by top or bottom,
    // never by left or right.
    PaintAtOrBelow(g, out, stride, -1, -1, -1, 1, t.top);
    PaintAtOrBelow(g, out, stride, 1, 1, -1, 1, t.bottom);
}

void PaintCellCross2x2(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t)
{
    PaintArms(g, out, stride, 2, t);
}

void PaintBlock6x6(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t)
{
    PaintAtOrBelow(g, out, stride, 0, 1, -2, -1, t.left);
    PaintAtOrBelow(g, out, stride, 0, 1, 0, 1, t.centre);
    PaintAtOrBelow(g, out, stride, 0, 1, 2, 3, t.right);
    PaintAtOrBelow(g, out, stride, -2, -1, -2, 3, t.top);
    // The lower band takes three calls because its corners use top; only columns 0 and 1, straight
    // under the cell, use bottom.
    PaintAtOrBelow(g, out, stride, 2, 3, -2, -1, t.top);
    PaintAtOrBelow(g, out, stride, 2, 3, 0, 1, t.bottom);
    PaintAtOrBelow(g, out, stride, 2, 3, 2, 3, t.top);
}

void PaintCross300(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t)
{
    PaintArms(g, out, stride, 3, t);
}

void PaintCross600(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t)
{
    PaintAtOrBelow(g, out, stride, -4, -1, 0, 3, t.top);
    // One call covers the 12 columns of the band with left; centre and right are not read, so
    // other values there change nothing.
    PaintAtOrBelow(g, out, stride, 0, 3, -4, 7, t.left);
    PaintAtOrBelow(g, out, stride, 4, 7, 0, 3, t.bottom);
}

}  // namespace orvel
