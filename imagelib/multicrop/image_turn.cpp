/*
 * Copies an image into its turned layout by pulling each output pixel from its input position.
 * Rows are packed without padding on both sides. The size function also sets the output row
 * length, so the caller's buffer must match it.
 */
#include "imagelib/multicrop/image_turn.h"

#include <cstdlib>
#include <cstring>

void McdTurnedSize(McdTurn turn, uint64_t w, uint64_t h, uint64_t* tw, uint64_t* th) {
  const bool quarter = turn == McdTurn::kQuarterCounterClockwise || turn == McdTurn::kQuarterClockwise;
  *tw = quarter ? h : w;
  *th = quarter ? w : h;
}

void McdTurnImage(McdTurn turn, const uint8_t* in, uint64_t w, uint64_t h, int32_t bytes, uint8_t* out) {
  uint64_t tw, th;
  McdTurnedSize(turn, w, h, &tw, &th);
  for (uint64_t y = 0; y < th; ++y)
    for (uint64_t x = 0; x < tw; ++x) {
      // In a 3 x 2 image turned counter-clockwise, output (0, 2) reads input (0, 0).
      uint64_t sx = x, sy = y;
      switch (turn) {
        case McdTurn::kQuarterCounterClockwise: sx = w - 1 - y, sy = x; break;
        case McdTurn::kQuarterClockwise: sx = y, sy = h - 1 - x; break;
        case McdTurn::kHalf: sx = w - 1 - x, sy = h - 1 - y; break;
        case McdTurn::kNone: break;
      }
      std::memcpy(out + (y * tw + x) * bytes, in + (sy * w + sx) * bytes, bytes);
    }
}

// The diagonals 45, 135, 225 and 315 match no test and give kNone.
McdTurn McdTurnForDegrees(int64_t a) {
  if (std::llabs(a - 90) < 45) return McdTurn::kQuarterCounterClockwise;
  if (std::llabs(a - 270) < 45) return McdTurn::kQuarterClockwise;
  if (std::llabs(a - 180) < 45) return McdTurn::kHalf;
  return McdTurn::kNone;
}

// Unsigned subtraction folds both bounds into one test: 11520 gives 0 and passes, 11519 wraps to a
// huge value and fails.
McdTurn McdTurnForQuarterAnswer(int64_t angle) {
  const uint64_t a = static_cast<uint64_t>(angle);
  if (a - 11520 < 128) return McdTurn::kQuarterCounterClockwise;
  if (a - 34560 < 128) return McdTurn::kQuarterClockwise;
  if (a - 23040 < 128) return McdTurn::kHalf;
  return McdTurn::kNone;
}
