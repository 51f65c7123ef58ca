// The two checks that confirm a shape match at its start point: the turning-angle
// signature seen from the component's centre, and the width-to-height ratio of the
// contour turned so that the start direction is an axis.
#pragma once
#include <cstdint>

#include "imagelib/orientation/shape_templates.h"
#include "imagelib/toolkit/records.h"

// out[k]: the base (0 for flag 1, else pi) plus the angle swept around the centre from
// the start point to the k-th following point. -4 for NULL arguments, a negative count
// or a start outside the contour, -5 for none, -2 without memory.
ZRResult AOAngleSignature(const ZRPoint* points, int32_t n, ZRCentroid* centre, ZRBuf* out, int32_t start,
                          uint8_t flag, double referenceDegrees);
// The same signature started k points later, continuous across the old start.
ZRResult AORotateSignature(const ZRBuf* in, int32_t k, ZRBuf* out);
// m signed bytes, resampled across the signature's wrap; values clamp to the byte range.
ZRResult AOQuantiseSignature(int8_t* out, int32_t m, double positiveScale, int8_t positiveFactor,
                             double negativeScale, int8_t negativeFactor, const ZRBuf* in);

// The smallest turn limit under which the signature check would pass, searching no
// further once one within stopAt is found.
int64_t AOSignatureNeed(const ZRPoint* points, int32_t n, ZRCentroid* centre, int32_t start,
                        const int8_t* turn, uint8_t flag, int64_t stopAt);
int32_t AOCheckSignature(const ZRPoint* points, int32_t n, ZRCentroid* centre, int32_t start,
                         const AOShapeTemplate& t);

// Width x 10000 / height of the contour turned so that the vector from the centre to
// point j is vertical; false when an extent is below 2 pixels.
bool AOTurnedProportions(const ZRPoint* points, int32_t n, const double* centre, int32_t j, ZRPointD** work,
                    ZROwnerTag tag, double* width, double* height);
int32_t AOCheckAspect(const ZRPoint* points, int32_t n, double* centre, int32_t start, const AOShapeTemplate& t);
