// The backing rows at the top of a page's first strip, before the backing is measured:
// whether the backing is a striped line-pair pattern, and how many rows above the
// document's leading edge still show the backing (copied out, with columns that a spot
// or line cut short repaired).
//
// Results: 1 success; 103 no usable backing; -2 wrong arguments; -4 unsupported format
// (including a three-byte pixel with a four-byte channel sequence); -9 memory.
#pragma once

#include <cstdint>

// A line-pair backing has strong changes across the page and none down it over the
// first `lines` rows. Writes 0 or 1 through isLinePairOut (0 on every failure). The change
// across is between pixels 1/300 inch apart above 300 dpi, neighbours otherwise.
int cdcIsLinePairsBGImage(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                          int32_t lines, int32_t step, int32_t xResolution, int32_t yResolution,
                          int32_t* isLinePairOut);

// Copies the backing rows (at least 0.04 inch, at most maxLines and the strip) into
// background, rows of backgroundStep bytes; background must hold max(maxLines,
// 0.04 inch) rows. Writes the row count through linesOut (0 on failure).
int cdcGetBackground(const uint8_t* image, uint8_t* background, int32_t width, int32_t height, int32_t depth,
                     int32_t channels, int32_t channelSeq, int32_t step, int32_t xResolution, int32_t yResolution,
                     int32_t maxLines, int32_t backgroundStep, int32_t lumDiff, int32_t* linesOut);
