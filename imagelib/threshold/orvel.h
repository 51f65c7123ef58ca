// The dynamic-threshold engine: binarises an 8-bit gray or 24/32-bit colour page by
// resolution-dependent cell analysis. No lock: callers serialise their calls.
#pragma once
#include <cstdint>

#include "veltro/nidata.h"

// Binarises the page that pNi->InImage describes (`src`, rows InImage.BytesPerLine
// apart, or the least row length when that is larger) into `dst`: OutImage.BW
// .BytesPerLine bytes a line (0 on entry: Pixel / 8), Line lines, eight pixels a byte,
// most significant first, a set bit white. `dst` is written only when OutImage.OutMode
// bit 0 is set, and only after the source has been read for the last time, so `dst`
// may be `src`. Writes OutImage.ImageWidth/ImageHeight, InImage.BackgroundColor (the
// detected background level) and, when 0 on entry, OutImage.BW.DyThreshold (the
// product default) and OutImage.BW.BytesPerLine. OutImage.BW.Mode 10 hands the page,
// arguments unchanged, to the second-generation engine (DoOrvel2, orvel2.h). `lines` is not read; `flag` < 0
// leaves flat cells white.
// Returns 0 (*pStatus untouched, or -1011 when the packing failed), else with *pStatus:
//   -4002 / -1008  more than 3 samples, or a depth other than 8, 24 or 32 bits
//   -4003 / -1007  a page without pixels or lines
//   -4001 / -1012  working memory could not be had (also for pages too large for it)
// XRes picks the cell size N: 2 below 250 dpi, 3 up to 499, 4 up to 899, 8 from 900.
// Works for pages of any other size; below 3N x 7N pixels only the band passes paint.
// Working memory (about twice the page's pixels) is kept after the run only for a next
// run of the same page size; a run of another size releases it first.
int64_t DoOrvel(uint8_t* dst, const uint8_t* src, NIDATA* pNi, int64_t lines, int64_t* pStatus,
                int32_t flag);

// Brings the engine's process-wide state back to its start and releases the kept
// working block (first InitializeLib and last TerminateLib).
void OrvelResetEngine();
