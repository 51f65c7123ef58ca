// The engine's own pseudo-random sequence, the same one the C library's srand/rand give
// (the additive feedback generator with 31 words of state), so the skew voting and the
// output's fill noise draw identical values without touching the host's generator.
#pragma once

#include <cstdint>

// Restarts the sequence from a start value (0 behaves as 1, as in the C library).
void cdcSrand(uint32_t start);
// The next value, 0 .. 2^31 - 1.
int32_t cdcRand();

// Where the sequence stands: a call that fails puts it back, so that the same call given
// again draws what the first drew.
struct CdcRandomState {
    uint32_t r[31];
    int front, rear;
};
CdcRandomState cdcRandomState();
void cdcSetRandomState(const CdcRandomState& state);
