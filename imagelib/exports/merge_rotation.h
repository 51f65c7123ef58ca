// The turns of a merged two-side page from OutImage.Rotate and OutImage.Merge2Side: one
// turn for the whole sheet, or one per side (bit 0x20), the rear's base turn (0x02 90,
// 0x04 270 degrees), and the flips of a merge one above the other (0x80, 0x40).
#pragma once

#include <cstdint>
#include <optional>

struct MergeRotation {
    int32_t doDeskew = 0, getRotateAngle = 0, rotateAngle = 0;
    int32_t frontRotateAngle = 0, rearRotateAngle = 0, frontVerticalNoFlip = 0;
};

// frontDegrees and rearDegrees: what the orientation detection found on each side
// (whole degrees below 360), nothing when it failed, was missing or was not asked for.
MergeRotation MergeRotationOf(uint8_t rotate, uint8_t merge2Side, uint8_t autoCrop,
                              std::optional<int32_t> frontDegrees, std::optional<int32_t> rearDegrees);
