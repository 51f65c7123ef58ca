// Paper colour of a colour page, one level per channel, from the three channel
// histograms alone.
#pragma once

#include <cstdint>

// buffer: width x height tight 3-byte pixels (channels 0, 1, 2 as the image holds them).
// Finds each channel's dominant level, repairs isolated spikes that flat areas of one
// exact value cause, smooths, takes the brightest well-formed peak and reconciles the
// candidates through fixed corrections. Always writes the three levels; an empty buffer
// gives 0, 0, 0. Returns 0.
int32_t EstimateRGBBackground(const uint8_t* buffer, int32_t width, int32_t height, int32_t* level0,
                              int32_t* level1, int32_t* level2);
