// Projection of one label along an angle that also counts, per bin, the line pixels
// (32 or 64) touching it: how a narrow part lies against lines on either side.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// Bins as zrProjectAlongAngle does; a pixel counts when it equals label. Edge profiles
// have their profile's length. -4 when part A is asked without profile A or shift table
// A, or the box lies outside the image; -11 when a profile or shift table has another
// storage kind (an edge profile of another kind is grown plainly); -2 when a buffer
// cannot be grown.
ZRResult flrProjectWithEdges(const ZRImage* image, const ZRRect* box, int32_t angle, uint8_t label,
                             ZRBuf* profileA, ZRBuf* shiftA, ZRBuf* edgesA, ZRBuf* profileB,
                             ZRBuf* shiftB, ZRBuf* edgesB, int32_t parts);
