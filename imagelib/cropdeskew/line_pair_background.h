// Background lines of a striped (line-pair) backing: the backing's mean luminance in
// every source column. Images are 8-bit with 1, 3 or 4 channels; colour luminance is
// (77 R + 150 G + 29 B + 128) >> 8.
//
// Results: 1 success; 103 no usable backing; -2 wrong arguments; -4 unsupported format
// (including a three-byte pixel with a four-byte channel sequence); -9 memory.
#pragma once

#include <cstdint>

// Adds rows startRow .. min(endRow, startRow + lines) - 1 into line (which the caller
// zeroes) and turns each sum into its mean. Needs at least 0.04 inch of rows, else 103
// with the sums left undivided. xResolution is not used.
int cdcGetLinePairsBackground(int32_t* line, int32_t width, const uint8_t* image, int32_t depth, int32_t channels,
                              int32_t channelSeq, int32_t endRow, int32_t step, int32_t xResolution,
                              int32_t yResolution, int32_t startRow, int32_t lines);

// Finds rows where the backing has drifted steadily away from lineBg before the document
// starts, and measures a fresh line there into lineOut; without such a stretch lineOut
// is a copy of lineBg.
int cdcCompensateLinePairsBg(const int32_t* lineBg, int32_t* lineOut, const uint8_t* image, int32_t depth,
                             int32_t channels, int32_t channelSeq, int32_t width, int32_t height, int32_t step,
                             int32_t xResolution, int32_t yResolution, int32_t maxLines, int32_t diff);

// A compensation line (target minus the column means) over a left, centre and right
// band, faded towards the gaps between them.
int cdcGetBgCompensatedLine(int32_t* lineOut, int32_t width, const uint8_t* image, int32_t depth, int32_t channels,
                            int32_t channelSeq, int32_t lines, int32_t step, int32_t xResolution, int32_t yResolution,
                            int32_t target);
