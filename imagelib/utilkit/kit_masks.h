// Flag morphology and hole filling of the kit.
#pragma once

#include <cstdint>

// Erode or dilate one flag over a (2 rx + 1) × (2 ry + 1) window clipped to the image;
// other bits stay. Without an output address the mask changes in place; otherwise the
// input is copied into *out (allocated when empty) and stays unchanged. 0 or -4001.
int ikErodeFlag(uint8_t* mask, int width, int height, int rx, int ry, uint8_t flag, uint8_t** out);
int ikDilateFlag(uint8_t* mask, int width, int height, int rx, int ry, uint8_t flag, uint8_t** out);

// Fills every pixel whose hole byte is non-zero from the nearest anchors above, below,
// left and right, nearer anchors weighing more. Mode 2 fills gray, 4 RGB, 8 bytes 0..2
// and 16 bytes 1..3 of 4-byte pixels. A pixel with one anchor takes its value, one with
// none stays. 0, -4001, or -4003 for a mode without any of the bits 2, 4, 8, 16.
int ikFillHoles(uint8_t* image, const uint8_t* holeMask, int width, int height, int mode);
