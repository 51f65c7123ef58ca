// This file contains the reciprocals of the encoder's quantisation divisors.
#include "imagelib/jpeg/jpg_encoder_quotients.h"

// Callers pick between the two forms by shortLanesExact, so the 32-bit halves are filled for each
// divisor, even where the 16-bit entry is given up.
void JpgReciprocals::set(const int32_t* divisors)
{
    alignas(32) int32_t h[64], l[64];
    alignas(16) uint16_t reciprocal[64] = {}, scale[64] = {};
    shortLanesExact = true;
    for (int k = 0; k < 64; ++k) {
        // A divisor of zero or less counts as 1, which keeps the division and __builtin_clz
        // defined.
        const uint32_t d = uint32_t(divisors[k] > 0 ? divisors[k] : 1);
        const uint32_t r = uint32_t((uint64_t(1) << 31) / d + 1);
        h[k] = int32_t(r >> 16);
        l[k] = int32_t(r & 0xFFFF);

        // For d = 10, j = 3, shift = 5, reciprocal = 52429 and scale = 2048; m = 100 then gives
        // (400 * 52429) >> 16 = 320 and (320 * 2048) >> 16 = 10.
        const int j = 31 - __builtin_clz(d);
        const bool power = (d & (d - 1)) == 0;
        const int shift = power ? j + 1 : j + 2;
        // Beyond 16 the scale 2^(16 - shift) would no longer be an integer; the entry stays 0 and
        // the flag steers the whole table to the 32-bit lanes.
        if (shift > 16) {
            shortLanesExact = false;
            continue;
        }
        reciprocal[k] = uint16_t(power ? 1u << 15 : ((uint64_t(1) << (16 + j)) + d - 1) / d);
        scale[k] = uint16_t(1u << (16 - shift));
    }
    std::memcpy(high, h, sizeof(h));
    std::memcpy(low, l, sizeof(l));
    std::memcpy(shortReciprocal, reciprocal, sizeof(reciprocal));
    std::memcpy(shortScale, scale, sizeof(scale));
}
