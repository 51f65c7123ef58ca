// The pen width of a turned character region and its ink tertiles.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Ink is 0. Writes the rows and columns where the running ink count passes one and two
// thirds into word->ink_rows and ink_cols; returns the median horizontal or vertical ink
// run (the larger when they are within 4 of each other, else the smaller; 30 when a
// direction has no runs). Runs of 100 and more count as 99; profiles hold 256 entries.
int32_t EstimateStrokeWidth(const uint8_t* plane, int32_t w, int32_t h, int32_t stride, AOWord* word);
