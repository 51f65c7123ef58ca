// Debug views of the stroke module: colour pictures of strokes and boxes over the
// character's gray image, written through the library's image dump and only while debug
// images are switched on.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// "strokeSection.tif": the gray image with the pixels marked in mask shown red.
void DrawStrokeSection(const uint8_t* gray, const uint8_t* mask, int32_t width, int32_t height, int32_t stride);

// "Sketch/<number>stoke.tif" ("SketchS/..." for mode 2): the gray image with every
// stroke point painted in the colour of its ori. Mode 1 writes nothing.
void DumpStrokeSketch(const uint8_t* gray, const AOStroke* strokes, int32_t count, int32_t width, int32_t height,
                      int32_t stride, int32_t number, int32_t mode);

// Collects box outlines on one canvas made from the gray image: mode 0 draws the box
// (parts outside the canvas are left out), mode 1 writes "match.tif" and drops the
// canvas so that the next box starts a new one.
void DumpMatchBox(const uint8_t* gray, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t width,
                  int32_t height, int32_t stride, int32_t mode, int32_t colour);
