// The ground of a page for the older blank-page analysers: the gray level most of the page
// shows, the page height without trailing rows of ground, and the spread of the ground's
// histogram peak.
#pragma once

#include <cstdint>

// mode 8 (rows of width bytes) or 24 (rows of 3 x width bytes). Returns 0..255, or -1 when
// the page shows no ground. *heightOut is always written; *spreadOut only when the level
// comes from the histogram peak (not when the last pixel is light and is taken as it is).
int32_t find_ground(const uint8_t* page, uint64_t width, uint64_t high, uint16_t mode, uint64_t* heightOut,
                    uint8_t* spreadOut);

// Truncated towards zero, plus 1 when the dropped fraction is at least one half.
int32_t round_half_up(double value);

// Bit n (0 = least significant) of the value's low byte; 0 for n outside 0..7.
int32_t byte_bit(int32_t value, int32_t n);
