// Angle folding and the integer step accumulation shared by projection and shear.
#pragma once

#include <cstdint>

// A millidegree direction folded into [0, 180000]: values of 180000 or more take their
// remainder; negative values their (non-positive) remainder plus 180000, so negative
// multiples of 180000 give 180000, which acts like 0.
inline int32_t zrFoldAngle(int32_t angle)
{
    if (angle >= 180000) return angle % 180000;
    if (angle < 0) return angle % 180000 + 180000;
    return angle;
}

// Yields i x step / 100000 rounded half up for i = 0, 1, 2, ... without products.
class ZRStepAccumulator {
public:
    explicit ZRStepAccumulator(int32_t step) : step_(step), remainder_(-step) {}
    int32_t Next()
    {
        remainder_ += step_;
        if (remainder_ > 99999) {
            remainder_ -= 100000;
            ++carry_;
        }
        return carry_ + (remainder_ > 49999 ? 1 : 0);
    }

private:
    int32_t step_;
    int32_t remainder_;
    int32_t carry_ = 0;
};
