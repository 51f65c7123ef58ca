// Tone adjustment of gray documents: stretches the range between the page's shadow and
// highlight points through a tone table and a fixed contrast curve.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Maps the page that pNi->InImage describes (8-bit gray below 24 bits a pixel, else
// colour reduced by OutImage.Gray.ColorFilter) into `dst`, Pixel x Line gray bytes
// without gaps. Source rows are BytesPerLine apart (or packed when that is smaller).
// `dst` may be `src`. percent 0 or above 9999 counts as 100. Writes ImageWidth and
// ImageHeight. Returns 0, or -4001 when the work image of a colour page cannot be had.
int64_t GrayDocument(const uint8_t* src, uint8_t* dst, NIDATA* pNi, uint16_t percent, int32_t brightness,
                     int32_t contrast, uint16_t gamma);

// True when the histogram of a nearly black page holds at least one peak with its
// valley among the levels 1 to 163; q is a tenth of a percent of the weighted count.
bool DarkPageHasStructure(const uint32_t (&hist)[256], uint64_t q);
