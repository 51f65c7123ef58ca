// How the engine's entries turn an inner result into the library's message and status.
#pragma once

#include <cstdint>

struct CdcMessage {
    int64_t message;
    int64_t status;
};

// A failure of the algorithm layer: -2, -3, -4, -9, -10 by their table, any other code
// as an unknown failure.
inline CdcMessage cdcFailureMessage(int32_t result)
{
    switch (result) {
    case -2: return {-4003, -1007};
    case -3: return {-4004, -1015};
    case -4: return {-4002, -1014};
    case -9: return {-4001, -1012};
    case -10: return {-4003, -1013};
    default: return {-4000, -1007};
    }
}

// A detection result: 2 processed without change, other non-negative results done.
inline CdcMessage cdcDetectionMessage(int32_t result)
{
    if (result == 2) return {0, -1024};
    if (result >= 0) return {0, 0};
    return cdcFailureMessage(result);
}

constexpr CdcMessage kCdcNullArgument{-4003, -1013};
constexpr CdcMessage kCdcBadArgument{-4003, -1007};
constexpr CdcMessage kCdcBadDepth{-4002, -1006};
constexpr CdcMessage kCdcNoOutputMemory{-4001, -1012};
constexpr CdcMessage kCdcSmallOutput{-4007, -1018};
