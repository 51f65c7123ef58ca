// Stroke extraction of one binarised character region (ink 0, paper 255, 128 outside
// the page): edge marks and runs, the five traces, and the zone and side counters.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// planes: nine planes of rows x stride bytes. *count receives the number of strokes
// (the array holds kAOStrokeCapacity). scratch: (rows + 1) x (cols + 1) bytes that
// overlap neither the image nor the planes. Regions beyond 256 x 256 pixels, whose
// points a stroke record cannot hold, yield no strokes. `region` is not read. Returns 0.
int StrokeTrace(const uint8_t* image, uint8_t* planes, AOStroke* strokes, int* count, AOWord* word, int cols,
                int rows, int stride, int pen, int region, uint8_t* scratch);

// The zone and side counters of the word from the stored strokes.
void AOCountStrokes(const AOStroke* strokes, int count, AOWord* word, int cols, int rows, int pen);
