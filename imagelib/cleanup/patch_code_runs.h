// The two steps of reading one column of a page: sampling it into runs of dark and
// light samples, and looking for the four-bar code in those runs.
#pragma once

#include <cstdint>

constexpr int kPatchNoEdge = 601;

// Samples the column at sampleResolution samples per inch into runs (count entries):
// +n for n dark samples, -n for n light ones, then zeros. A 1-bit page is sampled from
// row 0; a deeper one from backOff samples above the first vertical step of at least
// edgeContrast levels. 1 done, 601 no step found, -2 wrong parameters, -4 layout not
// supported.
int pcrGetLineProjectData(int column, int* runs, int count, int backOff, const uint8_t* image,
                          int depth, int channels, int sequence, int width, int height,
                          int bytesPerLine, int yResolution, int sampleResolution,
                          int edgeContrast, int threshold);

// Finds the first four bars in the runs that form a code: narrow runs of shortestNarrow
// .. longestNarrow samples, wide ones about twice that, equal pitches within
// pitchTolerance, each bar and gap within barTolerance, light before and after.
// Writes the pattern (0 when none) and returns 1; 2 with too few data; -10 without
// an output pointer.
int pcrCheckPatchCode(int* pattern, const int* runs, int count, int sampleResolution,
                      int shortestNarrow, int longestNarrow, int pitchTolerance, int barTolerance);
