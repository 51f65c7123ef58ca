// Local-mean decision of the second generation's full path: every pixel of the paper
// rectangle from its window mean, the class of its thumbnail cell and the threshold
// of its region.
#pragma once
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_gradient.h"
#include "imagelib/threshold/orvel2_plan.h"
#include "imagelib/threshold/paper_edge.h"

#include <cstdint>

namespace orvel2 {

struct ToneTables {
    uint8_t text[256];
    uint8_t edge[256];
};

ToneTables ToneTablesFor(int d);

struct LocalMeanInput {
    const uint8_t* buffer = nullptr;    // W x H with margins
    const uint8_t* region = nullptr;    // stride TW
    const uint8_t* classMap = nullptr;  // stride TW
    uint8_t* strip = nullptr;           // room for the integral image
    uint64_t stripBytes = 0;
    orvel::PaperRect rect;              // within the page
    int d = 0;
};

// Writes the gray result (Pixel x Line, stride Pixel) into `out`; the top bit of each
// byte is the pixel's colour. The paper rows go strip by strip through the two stages
// below. Returns false when not even r lines fit in the strip room.
bool LocalMeanDecision(const LocalMeanInput& in, const Geometry& g, uint8_t* out);

// The local-mean stage for page rows top .. top + lines - 1: for every column x from
// left to right - 1 the truncated mean of the cell x cell window of `buffer` over page
// columns x - m + 1 .. x + m and rows y - m + 1 .. y + m. A mean never passes 255, so
// `means` takes a byte a pixel, stride Pixel, row 0 being row `top`. `columns` is room
// for W 32-bit column totals.
void AroundPixelValue(const uint8_t* buffer, const Geometry& g, int64_t top, int64_t lines, int64_t left,
                      int64_t right, uint32_t* columns, uint8_t* means);

// The decision stage for page rows top .. top + lines - 1 of `out`, from the means that
// AroundPixelValue left for them: columns outside the paper copied, those inside decided
// (DecidePixel), and the isolated-pixel rule a row behind, so row top - 1 is finished
// here and the strip's last row by the next strip.
void ProcessThresholdFast(const LocalMeanInput& in, const Geometry& g, const ToneTables& tones,
                          const uint8_t* means, int64_t top, int64_t lines, uint8_t* out);

// One decided byte from the source value, region byte, class byte and the threshold
// that the tone table gives for the window mean (not read for flat cells).
inline uint8_t DecidePixel(uint8_t s, uint8_t region, uint8_t cls, uint8_t tone)
{
    if (region == kFlatFlat || region == kFlatBackground)
        return s;
    const bool flat = cls == kClassFlat;
    if (!flat && s < tone)
        return 0;
    if (region == kFlatWhite)
        return 255;
    const bool white = region == 0x7F ? s > 95 : region <= s;
    if (flat)
        return white ? 164 : 64;
    return white ? 129 : 32;
}

}  // namespace orvel2
