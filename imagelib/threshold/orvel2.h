// The second-generation dynamic-threshold engine, reached through DoOrvel with
// OutImage.BW.Mode 10.
#pragma once
#include <cstdint>

#include "veltro/nidata.h"

// Binarises the 8-bit gray or 24/32-bit colour page of pNi->InImage into `dst`
// (OutImage.BW.BytesPerLine bytes a line, 0 on entry: (Pixel + 2m) / 8; bit 1 white).
// `dst` may be `src`. InImage comes back as it was given on every return. Writes
// OutImage.ImageWidth/ImageHeight. `flag` < 0 leaves region thresholds out.
// Returns 0, or with *pStatus:
//   -4005 / -1007  a page narrower or shorter than the local-mean window
//   -4001 / -1012  no working memory (also when a flood fill cannot grow its stack)
//   -4004 / -1011  the working block could not be laid out
// and the paper-edge analysis's own failures (-4002 for depths other than 8, 24, 32)
// with *pStatus untouched.
int64_t DoOrvel2(uint8_t* dst, const uint8_t* src, NIDATA* pNi, int64_t lines, int64_t* pStatus, int32_t flag);
