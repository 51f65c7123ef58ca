// FindArea2's rough page box in the gray work image and the paper threshold inside it.
#pragma once

#include <cstdint>

struct PageBox {
    int32_t left, top, right, bottom;  // inclusive
};

// Box from the white profiles of the work image thresholded at 90; sides of 100 lines
// or fewer fall back to the whole side. `white` holds w x h bytes of room.
PageBox CameraPageBox(const uint8_t* gray, int32_t w, int32_t h, uint8_t* white);

// Threshold of the paper from a histogram of the box centre, falling back to the whole
// image's brightest strong peak.
int32_t CameraBoxThreshold(const uint8_t* gray, int32_t w, int32_t h, const PageBox& box);
