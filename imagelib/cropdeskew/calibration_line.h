// The calibration line of a dark backing: a bright vertical stripe near the centre
// column. Its columns become unusable in the sample images' column flags (the map names
// the nearest usable column), and when the side asks for it, each column of the line gets
// the right shift (3 strongest .. 7) by which the output evens it out.
//
// Nothing is reported: missing buffers, a strip under 0.8 inch either way, a backing too
// close to tell (BackgroundLumDiff + 16 ≤ 7) or missing memory end it quietly.
#pragma once

#include <cstdint>

// carried: the last `carriedCount` lines of the previous strip, one line apart, or null.
// rowMarks: one byte per row at the strip's first row (the carried rows lie before it);
// strengths: one byte per source column. Both may be null (no fill then).
void cdcDetectBGCalibrationLine(int32_t doFill, const uint8_t* carried, const uint8_t* strip, uint8_t* flags,
                                uint16_t* map, uint8_t* rowMarks, uint8_t* strengths, int32_t depth,
                                int32_t channels, int32_t channelSeq, int32_t width, int32_t height,
                                int32_t carriedCount, int32_t step, int32_t xResolution, int32_t yResolution,
                                int32_t backgroundVal, int32_t lumDiff);
