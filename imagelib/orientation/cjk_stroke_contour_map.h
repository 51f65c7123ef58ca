// A contour map as the stroke walks see it: a byte image addressed from the walk's
// start, where 255 marks a contour pixel no walk has taken yet.
#pragma once
#include <cstdint>

constexpr uint8_t kContourOpen = 255, kContourStart = 60, kContourTaken = 128, kContourDead = 20;

struct AOContourMap {
    uint8_t* start; // the map byte of (row0, col0)
    int32_t row0, col0, cols, rows, stride;

    bool Inside(int32_t r, int32_t c) const { return r >= 0 && r < rows && c >= 0 && c < cols; }
    uint8_t& At(int32_t r, int32_t c) const { return start[int64_t(r - row0) * stride + (c - col0)]; }
    bool Open(int32_t r, int32_t c) const { return Inside(r, c) && At(r, c) == kContourOpen; }
    // Walks step on only from pixels off the first row and column.
    bool MayStepFrom(int32_t r, int32_t c) const { return r >= 1 && c >= 1 && r < rows && c < cols; }
    // A start with open pixels to its lower left and right moves to the end of that run.
    int32_t SlideStart(int32_t r, int32_t c) const
    {
        if (Open(r + 1, c - 1) && Open(r, c + 1))
            while (Open(r, c + 1)) ++c;
        return c;
    }
};

// Anti-clockwise search order of a walk step: left, lower left, down, lower right, right.
enum AOWalkStep { kStepLeft, kStepDownLeft, kStepDown, kStepDownRight, kStepRight, kStepCount };
constexpr int32_t kWalkRow[kStepCount] = {0, 1, 1, 1, 0};
constexpr int32_t kWalkCol[kStepCount] = {-1, -1, 0, 1, 1};
