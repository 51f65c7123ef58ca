// Hue (degrees), saturation and intensity of one RGB pixel (low 8 bits of each argument).
// Gray pixels, whose hue is undefined, get hue 0; black gets saturation 0.
#pragma once

#include <cstdint>

int32_t zrRgbToHsi(uint32_t red, uint32_t green, uint32_t blue, double* hue, double* saturation,
                   double* intensity);
