// Component fill on a bare 8-bit plane (row length = width): the 8-connected component of
// pixels equal to the start pixel is repainted with fill, its box and size reported. The
// frontier lists come as pointer slots with byte capacities.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// mode 1: the caller's lists, grown under ownerTag and left with the caller; mode 8:
// scratch lists released on return. 0; -5 when the start pixel already holds fill; -4 for
// another mode, a null argument or a start outside the plane; -2 when a list cannot grow
// (what was filled stays filled, the component holds the partial box).
ZRResult zrFillPlaneValueComponent(int32_t pool, uint8_t* plane, int32_t width, int32_t height, int32_t startX,
                                   int32_t startY, uint8_t fill, ZRComponent* component, void** listA,
                                   int32_t* capacityA, void** listB, int32_t* capacityB, int32_t mode,
                                   ZROwnerTag ownerTag);
