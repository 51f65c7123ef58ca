// Painting of detected punch holes, for looking at what the detection found, and the
// mask-box and blend helpers of the same family. Nothing in the library calls them.
#pragma once

#include <cstdint>

#include "imagelib/cleanup/punch_hole_shapes.h"

// One 24-bit image of W x H pixels (rows of 3 x W bytes) and the colour to paint in,
// each component clamped to 0..255. Pixels outside the image are left out.
struct PHRCanvas {
    uint8_t* rgb;
    int W, H;
    int red, green, blue;
};

// Sets (clears) `bit` in every mask byte of the box; mask rows are W bytes.
void phrSetMaskBit(const PHRBox& b, uint8_t bit, uint8_t* mask, int W);
void phrClearMaskBit(const PHRBox& b, uint8_t bit, uint8_t* mask, int W);

// The template ring of the box's width placed at its top-left pixel.
void phrDrawCircle(const PHRBox& b, const PHRCircleTemplate* table, const PHRCanvas& c);
// The box's outline three pixels wide.
void phrDrawRect(const PHRBox& b, const PHRCanvas& c);
// An oblong hole: the two half rings of its short side joined by three-pixel sides.
void phrDrawEllipse(const PHRBox& b, const PHRCircleTemplate* table, const PHRCanvas& c);
// The two rings of a double punch, each without the part that lies inside the other.
void phrDrawDouble(const PHRBox& first, const PHRBox& second, const PHRCircleTemplate* table,
                   const PHRCanvas& c);

// (wa x b + wb x a) / (wa + wb); a when both weights are 0.
int phrBlendByte(int wa, int wb, int a, int b);
