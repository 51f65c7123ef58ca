// Cell threshold kernel of the dynamic-threshold engine: a local two-class split
// (isodata) of the 6 x 6 gray block around one cell, started from the reduced image.
#pragma once
#include <cstdint>

namespace orvel {

// The five bytes a family paints one cell's cross with (left, right, top, bottom and
// centre arms). On success the kernel leaves one value in all five.
struct ThresholdSet {
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t top = 0;
    uint8_t bottom = 0;
    uint8_t centre = 0;
};

// Mean of a reduced-image cell and its four direct neighbours (row stride `cols`): the
// threshold of a strong-edge cell and the kernel's start.
inline int FivePointMean(const uint8_t* reduced, int64_t cols)
{
    return (reduced[0] + reduced[-1] + reduced[1] + reduced[-cols] + reduced[cols]) / 5;
}

// Finds the level between the dark and bright populations of the 36 pixels in rows
// -2..+3 and columns -2..+3 around `gamma` (the cell's first pixel, row stride
// `pixel`). The start is the mean of the cell and its four direct neighbours in
// `reduced` (row stride `cols`). Returns 1 with the level in every byte of `set`, or
// 0 when the block is one-sided, flat or its dark mean is 0.
// The caller keeps the block and the four neighbour cells inside the images: the
// families visit only cells from the fourth cell row and column on.
int ComputeBlockThreshold(const uint8_t* gamma, const uint8_t* reduced, int64_t cols,
                          int64_t pixel, ThresholdSet& set);

// The gap between the dark and the bright population's mean where the split of
// ComputeBlockThreshold settles; 0 where it finds none.
int BlockSplitGap(const uint8_t* gamma, const uint8_t* reduced, int64_t cols, int64_t pixel);

// The same split over the 25 pixels in rows and columns -2..+2 around `gamma`, for
// the layout in which every cell is one pixel. The caller keeps that block and the
// four neighbour cells inside the images.
int ComputeBlockThreshold5x5(const uint8_t* gamma, const uint8_t* reduced, int64_t cols,
                             int64_t pixel, ThresholdSet& set);

}  // namespace orvel
