// Quarter and half turns of an output image, and the choice of a turn from an
// orientation angle.
#pragma once
#include <cstdint>

enum class McdTurn { kNone, kQuarterCounterClockwise, kQuarterClockwise, kHalf };

// The turned size of a w x h image.
void McdTurnedSize(McdTurn turn, uint64_t w, uint64_t h, uint64_t* tw, uint64_t* th);

// Writes the w x h image `in` turned into `out` (the turned size); bytes 1 or 3 a pixel.
// Counter-clockwise puts the input's top-left pixel at the bottom left, clockwise at the
// top right, the half turn at the bottom right.
void McdTurnImage(McdTurn turn, const uint8_t* in, uint64_t w, uint64_t h, int32_t bytes, uint8_t* out);

// The turn that sets a document upright from its orientation in whole degrees: within
// 45 degrees (exclusive) of 90, 270 or 180.
McdTurn McdTurnForDegrees(int64_t degrees);

// The turn that the hook's quarter-turn answer (1/128 degree) asks for: only an angle
// from 90, 270 or 180 degrees up to 127/128 degree above it turns.
McdTurn McdTurnForQuarterAnswer(int64_t angle);
