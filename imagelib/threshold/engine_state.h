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
    // The first engine's working block of the last run, kept for a next run of the same
    // size (a scanner sends page after page alike): a fresh block of a 600-dpi page costs
    // more in page faults than the run itself. Released by OrvelResetEngine.
    uint8_t* workArea = nullptr;
    uint64_t workAreaSize = 0;
};

// A working block of exactly `size` bytes: the kept one when the size matches, else a
// new one after the kept one is released, so at most one page's block outlives a run.
// NULL when memory runs out (nothing is kept then). Its contents are left from before.
uint8_t* acquireWorkArea(uint64_t size);

EngineState& engineState();

}  // namespace orvel
