// Shape searches and checks of punch-hole detection on the 200-dpi work image. Scores
// are in 1/1024: outline coverage by edge pixels minus interior coverage, each weighted.
#pragma once

#include <cstdint>

#include "imagelib/cleanup/punch_hole_records.h"

struct PHRImage {
    uint8_t* mask;  // bit kPhrEdge read; scratch bits set and cleared by the searches
    const uint8_t* gray;
    int W, H;
    const PHRCircleTemplate* table;
    const int32_t* edgeRows;  // phrCountEdgeRows of the mask, which the searches leave unchanged
    int64_t* work;            // row lookups of the edge counts so far
};

struct PHRWeights {
    int outline, interior;
};

struct PHRBox {
    int left, top, right, bottom;
};

inline int phrClamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A diameter with a ring and an inner disc six pixels smaller in the table.
inline bool phrUsableDiameter(int d) { return d - 6 >= kPhrMinDiameter && d <= kPhrMaxDiameter; }

// The box grown by margin on every side and clipped to the work image.
inline PHRBox phrWindow(const PHRBox& c, int margin, const PHRImage& im)
{
    return {phrClamp(c.left - margin, 0, im.W - 1), phrClamp(c.top - margin, 0, im.H - 1),
            phrClamp(c.right + margin, 0, im.W - 1), phrClamp(c.bottom + margin, 0, im.H - 1)};
}

// Per row, the edge pixels left of each column: W + 1 counts a row, H rows. A search
// counts a shape's edges a row piece at a time instead of a pixel at a time.
void phrCountEdgeRows(const uint8_t* mask, int W, int H, int32_t* rows);
// Edge pixels of a point set placed at (x, y), and of a rectangle x0..x1 × y0..y1.
int phrEdgeHits(const PHRPointSet& set, const PHRImage& im, int x, int y);
int phrRectHits(const PHRImage& im, int x0, int y0, int x1, int y1);

int phrSquareScore(const PHRBox& b, const PHRImage& im, PHRWeights w);
int phrFindSquare(const PHRBox& contour, const PHRImage& im, PHRWeights w, PHRBox* out);

int phrCircleScore(int x, int y, int d, const PHRImage& im, int ringMin, int ratio, PHRWeights w);
int phrFindCircle(const PHRBox& contour, int minD, int maxD, const PHRImage& im, PHRWeights w, PHRBox* out);
int phrDoubleScore(int x1, int y1, int x2, int y2, int d, const PHRImage& im, PHRWeights w);
int phrFindDouble(const PHRBox& contour, const PHRImage& im, PHRWeights w, PHRBox* first, PHRBox* second);

// Cap types: 1 top, 2 bottom, 3 left, 4 right. Top and left caps are placed by their
// top-left pixel, bottom and right caps by their bottom-right pixel.
int phrCapScore(int x, int y, int d, int type, const PHRImage& im, PHRWeights w);
int phrOblongScore(const PHRBox& b, const PHRImage& im, PHRWeights w);
int phrFindEllipse(const PHRBox& contour, const PHRImage& im, PHRWeights w, PHRBox* out);

// Checks on the gray image: a shape whose interior has many steps is no hole.
bool phrVerifyCircle(const PHRBox& b, const PHRImage& im);
bool phrVerifySquare(const PHRBox& b, const PHRImage& im);
bool phrVerifyDouble(const PHRBox& first, const PHRBox& second, const PHRImage& im);
bool phrVerifyEllipse(const PHRBox& b, const PHRImage& im);
