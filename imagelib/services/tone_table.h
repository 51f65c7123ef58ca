// A 256-entry tone table from brightness, contrast, highlight, shadow and gamma.
#pragma once

#include <cstdint>

// brightness and contrast are percentages with 100 neutral (0 to 200); the levels from
// shadow to highlight are stretched onto 0..255; gamma is in hundredths (100 linear,
// 0 gives an all-zero table); with invert each entry becomes 255 minus its value.
void BuildToneTable(uint8_t (&table)[256], int32_t brightness, int32_t contrast, uint8_t highlight,
                    uint8_t shadow, uint16_t gamma, int32_t invert);
