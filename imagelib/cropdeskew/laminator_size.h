// Fixed-size documents in a laminator pocket: the document of known size is found inside
// the larger pocket from the strong edges of a 100-dpi sample of the page, so that the
// pocket's boundary can be cut away. Sizes are in inches.
#pragma once

#include <cstdint>

// The size of a fixed-size document: types 0 and 2 take the caller's sides and borders
// (a border under 0.04 inch becomes 0), types 1 and 3 the built-in card of 3.14 by 1.89
// inches with 0.32-inch borders. patternCount may be null. Results: 1; -2 a missing
// output or a type above 3; -4 a side under 1 inch.
int cdcGetLFSDocSize(uint32_t type, int32_t* patternCount, double* longOut, double* shortOut, double* borderLongOut,
                     double* borderShortOut, double longSide, double shortSide, double borderLong,
                     double borderShort);

// Clears both profiles and sets their first and last values to the edge height expected
// in each: max((int)(other length × ratio + 0.5), (int)(minimum + 0.5)). Results: 1; -2.
int cdcSetLFSDocPattern(uint32_t type, int32_t index, int32_t* profileA, int32_t lengthA, int32_t* profileB,
                        int32_t lengthB, double ratio, double minimum);

// Finds the document's rectangle in the page (8 bits, 1, 3 or 4 channels, channel
// sequence 0..5). Every output is written on every return: the rectangle in page pixels
// with doGetDoc 1 when found, else the whole image with doGetDoc 0. Results: 1 processed;
// 106 sizes or borders that do not fit the page; -2 wrong parameters; -4 not supported;
// -9 memory; or the failure of a sampling or edge step.
int cdcBoundaryRemoveFixedSize(uint32_t type, const uint8_t* page, int32_t channels, int32_t channelSeq,
                               int32_t width, int32_t height, double longSide, double shortSide, double borderLong,
                               double borderShort, int32_t bytesPerLine, int32_t xResolution, int32_t yResolution,
                               int32_t* doGetDoc, int32_t* x, int32_t* y, int32_t* sizeX, int32_t* sizeY);

// The result code for a rectangle out of the image.
constexpr int kCdcRectangleOutOfImage = 106;
