// The card rear: dark, colourless areas near the far end of the card's short side in two
// sets of bands, then the card's extent from the colour profiles.
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/id_card_reading.h"

namespace {

constexpr IdCardWeights kRear1[] = {{10, 25, -1}, {26, 186, 2}, {187, 205, -4}, {206, 279, 2}};
constexpr IdCardWeights kRear2[] = {{10, 25, -1}, {26, 186, 2}, {187, 279, -4}};

struct RearStage {
    int32_t firstBand, bandLimit;  // lines before the reading's last line
    const IdCardWeights* weights;
    int count;
    int64_t threshold;
    int32_t hitsNeeded;
};

// Bands 2 lines apart, counted back from the last line; a band is a hit at its first
// offset that reaches the threshold.
bool StagePasses(const IdCardSample& s, const IdCardReading& r, IdCardBand& band, const RearStage& stage)
{
    int32_t hits = 0;
    for (int32_t step = 0; step < stage.bandLimit; step += 2) {
        if (!band.load(r.lines - 4 - (stage.firstBand + step))) continue;
        for (int32_t m = -s.allowLong; m <= s.allowLong + 11; ++m)
            if (band.score(stage.weights, stage.count, m) >= stage.threshold) {
                ++hits;
                break;
            }
        if (hits >= stage.hitsNeeded) return true;
    }
    return false;
}

// Both ends of a colour profile; false when either is missing.
bool Extent(const int32_t* colour, int32_t n, int32_t count, const IdCardRunRule& rule, int32_t& first,
            int32_t& size)
{
    const int32_t a = cdcIdCardRunStart(colour, n, false, count, rule);
    const int32_t b = cdcIdCardRunStart(colour, n, true, count, rule);
    first = a, size = b - a + 1;
    return a >= 0 && b >= 0;
}

}  // namespace

int cdcCheckTaiwanIDCardRear(const IdCardSample& s, IdCardFound& found)
{
    found = IdCardFound{0, 0, 0, s.w, s.h};
    const int rc = cdcIdCardCheckArgs(s);
    if (rc == kCdcOk) {
        const RearStage stages[2] = {{12, 12 + s.allowShort, kRear1, 4, 1574, 2},
                                     {18, 28 + s.allowShort, kRear2, 3, 1988, 4}};
        const bool land = s.landscape();
        const int first = land ? 0 : 1;
        for (int reading = first; reading <= first + 2; reading += 2) {
            const IdCardReading r(s, reading);
            IdCardBand band(r);
            if (!StagePasses(s, r, band, stages[0]) || !StagePasses(s, r, band, stages[1])) continue;
            int32_t along = 0, alongSize = 0, across = 0, acrossSize = 0;
            if (!Extent(land ? s.columnColour : s.rowColour, land ? s.w : s.h, s.allowLong + 8, {80, 120, 8, 0},
                        along, alongSize) ||
                !Extent(land ? s.rowColour : s.columnColour, land ? s.h : s.w, s.allowShort + 8, {50, 90, 8, 0},
                        across, acrossSize))
                break;
            found = land ? IdCardFound{1, along, across, alongSize, acrossSize}
                         : IdCardFound{1, across, along, acrossSize, alongSize};
            break;
        }
    }
    return cdcIdCardReport(found, rc);
}
