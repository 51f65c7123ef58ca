// Debug dump of the page a dynamic-threshold run receives.
#pragma once
#include <cstdint>

#include "veltro/nidata.h"

namespace orvel {

// Dumps gray, colour or 1-bit input as "dynamic_in.tif"; other modes are not dumped.
void DumpEngineInput(const uint8_t* src, const NIInImage& in);

}  // namespace orvel
