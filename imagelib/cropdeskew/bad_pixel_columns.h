// Bad pixel columns: streaks that a bad sensor pixel leaves down every strip. A streak
// keeps its own level from line to line and differs from its neighbours, so it collects
// few of the votes a column earns by following the picture. Bad columns get flag 0 and a
// map entry naming the nearest usable column; the groups of bad columns between the side
// bands are counted.
//
// flags and map are the caller's, preset to 255 and the identity, each readable S entries
// beyond both ends of the width. Invalid arguments, a strip under 32 lines or 0.8 inch
// either way, an unsupported format or missing memory leave them and the count (0) alone.
#pragma once

#include <cstdint>

// T: two values are alike when they differ by less than T. S: the search limit for a
// replacement column. sidePad columns at each side are made usable again unless the
// backing beside the document is consistent (sideConsistent).
void cdcGetBadPixels_8u(int32_t adaptive, uint8_t zoneMask, int32_t* groupCount, int32_t isPageMode,
                        int32_t sideConsistent, int32_t sidePad, const uint8_t* strip, uint8_t* flags,
                        uint16_t* map, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                        int32_t height, int32_t step, int32_t xResolution, int32_t yResolution, int32_t T,
                        int32_t S);
