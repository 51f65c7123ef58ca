// The output size of one side in the carrier-sheet record set, after the carrier-sheet
// layer set the final box: the plain output geometry with the layer's own within-image
// choice, orientation 0 for a merged page, and the rear side's size taken from the front
// when the crop refers to it.
#pragma once

#include <cstdint>

// Results as cdcGetOutputImageSize (1, 102, or a failure below 1).
int cdcGetCSOutputImageSize(int32_t ignoreOrientation, int32_t width, int32_t lines, int32_t cropWithinImage,
                            int32_t orientation, int32_t* widthOut, int32_t* heightOut);
