// Packing of an 8-bit gray image (optionally inside a margin) into 1-bit lines.
#pragma once
#include <cstdint>

namespace orvel2 {

// `length` lines of `gray` (rows inBytes + 2 x margin apart, the image starting
// margin rows down and margin bytes in) into rows of outBytes bytes, a bit set (white)
// for a pixel at or above `threshold` (PackGrayRow). Every byte of every output row is
// written; bits past the row's inBytes pixels are white. `background` is only logged.
// Returns 0.
int64_t GraySubArea2BW(uint8_t* dst, const uint8_t* gray, int64_t length, int64_t inBytes, int64_t outBytes,
                       uint8_t threshold, uint8_t background, int64_t margin);

}  // namespace orvel2
