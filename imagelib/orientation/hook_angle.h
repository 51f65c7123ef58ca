// The hook's angle unit: 1/128 degree; angle type 0 asks for quarter turns, chosen by
// 90-degree bands starting at 45 degrees.
#pragma once
#include <cstdint>

inline int64_t AOHookAngle(int32_t angleType, double degree)
{
    if (angleType != 0) return int64_t(degree) * 128;
    if (degree >= 45 && degree < 135) return 11520;
    if (degree >= 135 && degree < 225) return 23040;
    if (degree >= 225 && degree < 315) return 34560;
    return 0;
}
