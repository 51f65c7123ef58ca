// A counter-clockwise quarter turn of a traced stroke set and its summary, so that the
// decision, which knows only upright characters, can judge the other orientations.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Point (row, column) becomes (size - column, row), in 8 bits; size is the source view's
// column count. `unused` is not read.
void TurnStrokes(const AOStroke* src, AOStroke* dst, const AOWord* srcWord, AOWord* dstWord, int count,
                 int unused, int size);

// The end-direction bits a quarter turn on: right -> up -> left -> down -> right.
uint8_t TurnEndBits(uint8_t bits);
