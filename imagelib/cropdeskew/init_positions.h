// A first estimate of the document's position on a strip's edge map (an edge point is a
// byte above 15): top, left, right and bottom in sample pixels. A span under 0.8 inch
// either way becomes the whole sample area.
#pragma once

#include <cstdint>

struct CdcDocPosition {
    int32_t top = 0, left = 0, right = 0, bottom = 0;
};

// Results: 1; 102 no edge (the position stays the whole area); -9 memory.
int cdcFindInitPositions(const uint8_t* map, int32_t width, int32_t height, int32_t mapStep, int32_t resolution,
                         CdcDocPosition& pos);
