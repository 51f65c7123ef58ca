// The engine's two process-wide defaults: the luminance difference that stands in
// before a backing is measured, and the backing colour assumed before a measurement.
#pragma once
#include <cstdint>

// set 0 reads; set 1 stores: value <= 0 gives 18, 1..8 gives 8, else the value limited
// to `bits` bits (nothing stored when bits <= 0). Returns the stored value.
int32_t cdcDefaultBackgroundLumDiff(int32_t set, int32_t bits, int32_t value);

// set 1 stores the enabled flag and the colour (negative gives 0, else limited to
// `depth` bits; nothing stored when depth <= 0). Returns the stored colour and writes
// the enabled flag through enableOut when given.
int32_t cdcDefaultBackgroundColor(int32_t set, int32_t depth, int32_t enable, int32_t colour,
                                  int32_t* enableOut);
