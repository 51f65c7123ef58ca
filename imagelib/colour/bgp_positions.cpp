// Channel positions, position tables and the LCC colour space of the background module.
#include <algorithm>

#include "imagelib/colour/bgp_steps.h"

// Supplies the byte order of a pixel's channels, the tables that map output positions to input
// positions, and the conversion between RGB and LCC bytes. The functions share no state, and each
// writes into memory that its caller provides.
int32_t bgpGetRGBChannelSequence(int32_t channels, int32_t code, int32_t* positions)
{
    static constexpr int32_t kPositions[6][4] = {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3},
                                                 {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};
    if ((channels != 1 && channels != 3 && channels != 4) || uint32_t(code) > 5 || !positions) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    if (channels == 1)
        positions[0] = 0;
    else
        std::copy_n(kPositions[code], 4, positions);
    return kBgpSuccess;
}

int32_t bgpGetPosition(int32_t* table, int32_t outRes, int32_t inRes, int32_t n, int32_t inLength, int32_t border,
                       int32_t bits)
{
    if (outRes < 1 || !table || n < 1 || inRes < 1 || border < 0 || inLength < 1) return kBgpWrongParameters;
    // Positions are fixed-point with `bits` fraction bits: inRes 600, outRes 200 and 12 bits give
    // a step of 12288, so entry 1 is (2048 + 12288) >> 12 = 3.
    const int64_t step = (int64_t(inRes) << bits) / outRes;
    const int64_t half = int64_t(1) << (bits - 1);
    // Every entry is clamped, so a table longer than its input never points past it.
    for (int32_t i = 0; i < n; ++i) table[i] = int32_t(std::min<int64_t>((half + i * step) >> bits, inLength - 1));
    for (int32_t i = 1; i <= border; ++i) {
        // The caller's pointer must have `border` entries of room before it as well as after entry
        // n - 1.
        table[-i] = table[0];
        table[n - 1 + i] = table[n - 1];
    }
    return kBgpSuccess;
}

void bgpRGBToLCC_8u(const uint8_t* rgb, uint8_t* lcc)
{
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    lcc[0] = uint8_t((r + g + b) / 3);
    lcc[1] = uint8_t(((r - b) >> 1) + 128);
    lcc[2] = uint8_t(((2 * g - r - b) >> 2) + 128);
}

void bgpLCCToRGB_8u(const uint8_t* lcc, uint8_t* rgb)
{
    const int l = lcc[0], c1 = lcc[1] - 128, d2 = lcc[2] - 128;
    // Rounding makes the way back approximate: 200, 100, 50 becomes L 116, C1 203, C2 115 and
    // returns as 199, 99, 49.
    const int e = -((2 * d2) / 3);
    rgb[0] = uint8_t(l + c1 + e);
    rgb[1] = uint8_t(l + (4 * d2) / 3);
    rgb[2] = uint8_t(l - c1 + e);
}
