// Resizers and quarter turns of the kit; each converts the colour mode on the way.
// Results 0, -4001, -4003. The resizers need an output address and never write the pad
// byte; the rotations write it and, without an output address, turn in place when the
// source and destination modes are equal.
#pragma once

#include <cstdint>

int ikResizeBilinear(const uint8_t* src, int width, int height, int srcMode, int newWidth,
                     int newHeight, int dstMode, uint8_t** out);
// Nearest takes the source pixel under the middle of each output pixel, ties towards the
// nearer edge: a mirrored source gives the mirrored output.
int ikResizeNearest(const uint8_t* src, int width, int height, int srcMode, int newWidth,
                    int newHeight, int dstMode, uint8_t** out);
int ikRotate90Left(uint8_t* src, int width, int height, int srcMode, int dstMode, uint8_t** out);
int ikRotate180(uint8_t* src, int width, int height, int srcMode, int dstMode, uint8_t** out);
int ikRotate90Right(uint8_t* src, int width, int height, int srcMode, int dstMode, uint8_t** out);
