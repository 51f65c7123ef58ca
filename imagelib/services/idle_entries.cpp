// The unused entry points.
#include "imagelib/services/idle_entries.h"

#include <algorithm>

// Gives fixed answers or none, apart from one routine that reverses a caller's buffer in place.
int64_t GetCurrentPath() { return 0; }

int32_t ReverseByteOrder(uint8_t* buffer, uint32_t length)
{
    // Length 0 passes and changes nothing.
    if (!buffer || length >= 65536) return -1;
    std::reverse(buffer, buffer + length);
    return 0;
}

int32_t IdleEntryZero() { return 0; }
int32_t IdleEntryOne() { return 1; }
void IdleEntry() {}
