// Output pixels of the found documents: one document turned upright and cut out, the
// whole page turned into a prepared canvas, a box copied as it lies, and the documents
// kept on a background canvas. Turns read the page in 1/2048-pixel fixed point with
// bilinear weights; a position whose 2 x 2 neighbourhood leaves the page is outside.
#pragma once
#include <cstdint>

#include "veltro/nidata.h"

struct McdPageImage {
  const uint8_t* pixels;
  uint64_t width, height;
};

// x0 <= x < x1, y0 <= y < y1; in the turned frame for the turning operations.
struct McdRect {
  int32_t x0, y0, x1, y1;
};

struct McdBackground {
  uint8_t R, G, B, gray;
};

// sample_bytes: 1 for a gray page, 3 for a colour page; the input layout comes from
// InImage.ScanMode (3 or 4 bytes a pixel for 4, 8 and 16), the output's from OutMode,
// which takes the ScanMode when it is 0. Outputs are (x1 - x0) x (y1 - y0) pixels.

// Turns the document by angle (radians) and cuts out r; outside positions get the
// background.
int32_t MCDDeskew(const McdPageImage& in, const McdRect& r, double angle, uint8_t* out, int32_t sample_bytes,
                  const McdBackground& back, NIDATA* nidata);

// Turns the whole page into a canvas filled beforehand: positions are r moved by the
// shift, and outside positions leave the canvas as it is.
int32_t MCDDeskewOnly(const McdPageImage& in, const McdRect& r, double angle, uint8_t* out, int32_t sample_bytes,
                      int32_t shift_x, int32_t shift_y, NIDATA* nidata);

// Copies the box r as it lies (sample_bytes 1 or 3; others copy nothing). Parts of the
// box outside the page are not read and leave the output as it is.
int32_t MCDCropOnly(const McdPageImage& in, const McdRect& r, uint8_t* out, int32_t sample_bytes);

// Copies the page pixels under the document's turned rectangle, each inside position's
// 2 x 2 neighbourhood, into out (the page's size and layout, filled beforehand).
int32_t MCDChangeBackground(const McdPageImage& in, const McdRect& r, double angle, uint8_t* out,
                            int32_t sample_bytes);

// The background canvas of `pixels` pixels for the output modes.
void McdFillBackground(uint8_t* canvas, uint64_t pixels, int32_t sample_bytes, uint16_t out_mode,
                       const McdBackground& back);
