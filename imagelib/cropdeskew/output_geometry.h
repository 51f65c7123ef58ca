// What the output of a detected document will be: its quarter-turn orientation, the
// rectangle of the deskewed frame that becomes the image and its size, the document's
// size, angle and top-left corner, and where its bottom lies relative to the next strip.
// Deskew and crop, crop alone (the bounding box in the strip's axes), deskew alone (the
// whole strip turned) and neither; an implausible or missing document falls back to the
// whole strip with the lines carried above it.
//
// The detected angle is the side's dAngleLast, the document margin its dExtraMargin
// (inches) and the bottom edge's shift dTopOffset (inches); the border points of
// CroppingInfo are in strip pixels.
//
// Results: 1, or 102 when no usable document was found (whole strip, no rotation).
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

constexpr int kCdcNoEdge = 102;

// A document is at least 0.8 inch each way and at most 65535 pixels (its upright size).
bool cdcPlausibleDocumentSize(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution);

int cdcGetOutputImageSize(int32_t isRearSide, const CDCIn* in, CDCInfo* info, CDCDocInfo* doc, CDCOut* out,
                          int32_t orientationAngle, int32_t width, int32_t height, int32_t* outWidth,
                          int32_t* outHeight);
