// The dynamic-threshold engine's process-wide state: the only values that outlive a
// run. The library's callers serialise their calls, so there is no lock.
#pragma once
#include <cstdint>

namespace orvel {

struct EngineState {
    int32_t engineDyThreshold = 0;  // sensitivity S of the current run
    int32_t bkmin = 0;              // background band found by the last analysis
    int32_t bkmax = 0;
    int32_t engineBkMargin = 0;     // extra band width; only the second generation sets it
    int32_t engineDyDouble = 0;     // twice the second generation's sensitivity
};

EngineState& engineState();

}  // namespace orvel
