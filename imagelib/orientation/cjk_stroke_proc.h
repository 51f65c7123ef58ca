// One character region through the stroke path: trace it, turn the strokes three times
// and let each view vote for the region's orientation.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// The four stroke arrays (the region and its three quarter turns) and the end-check
// scratch map. Taken once and reused for every region: only the records a region used
// are cleared after it, so every record reads as zero when the next region starts.
struct AOStrokeWork {
    AOStroke* views[4];
    uint8_t* scratch;
};

// 1, or 0 with nothing held when memory runs out.
int AOAllocStrokeWork(AOStrokeWork* work);
void AOFreeStrokeWork(AOStrokeWork* work);

// votes: four slots (0, 270, 180 and 90 degrees) that gain 3 for every view judged
// upright. Returns 0 when no view was, else the code of the last one that was: 1 the
// region as given, 4, 3, 2 turned one, two, three quarters counter-clockwise.
int AOStrokeProcWith(AOStrokeWork* work, const uint8_t* image, uint8_t* planes, int pen, int cols, int rows,
                     int stride, AOWord* word, int32_t* votes, int region);

// The vote slot of view v (0..3) answering angle (0, 90, 180, 270): the view's own
// turn taken back from the angle.
int AOStrokeVoteSlot(int view, int angle);

// The same with its own stroke arrays; 0 when they cannot be had. `second`, width,
// height and stride2 are not read.
int StrokeProc(const uint8_t* image, uint8_t* second, uint8_t* planes, int width, int height, int stride2, int pen,
               int cols, int rows, int stride, AOWord* word, int32_t* votes, int region);
