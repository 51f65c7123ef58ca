// Cut-corner detection on the output mask: a document whose corner is cut off or folded
// away shows padded or backing-coloured pixels in that corner of the output image.
#pragma once

#include <cstdint>

// Tests the four corner triangles (legs 1.1 × cornerW along the rows, 1.1 × cornerH along
// the columns) of a mask (0 padded, 128 backing-coloured, 255 document): a corner is cut
// when its missing pixels (0 or 128) reach round(ratio × 0.97 × cornerW × cornerH) / 2.
// Writes 1 to *doCutCorner for a cut corner, else 0. Results: 1 (also for corners too
// small to test); -2 no mask or output, a size below 1 or a stride below
// the width (0 written).
int cdcDetectOutOfDocumentCorners(int32_t* doCutCorner, const uint8_t* mask, int32_t width, int32_t height,
                                  int32_t stride, int32_t cornerW, int32_t cornerH, double ratio);
