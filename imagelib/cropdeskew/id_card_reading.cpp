// Readings, band signatures, template scores and profile runs of the identity-card checks.
#include "imagelib/cropdeskew/id_card_reading.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"

// Adds to whatever acc holds, so a caller that wants a fresh count clears it first. Over four
// lines, a position flagged in three of them gains 3 - 1 = 2, and the possible range is -4 to 4.
int cdcGetDataLine(int32_t* acc, int32_t accLength, const uint8_t* mask, int32_t firstLine, int32_t width,
                   int32_t lines, int64_t xStep, int64_t lineStep, uint8_t flag)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    if (!mask || !acc) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    // A zero or negative n skips the loop and still returns success.
    const int32_t n = std::min(width, accLength);
    for (int32_t k = 0; k < lines && n > 0; ++k) {
        const uint8_t* line = mask + (int64_t(firstLine) + k) * lineStep;
        for (int32_t x = 0; x < n; ++x) acc[x] += (line[x * xStep] & flag) ? 1 : -1;
    }
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

IdCardReading::IdCardReading(const IdCardSample& s, int reading) : index(reading), sample(&s)
{
    // Byte offset of the last row, widened to 64 bits before the multiplication.
    const int64_t lastRow = int64_t(s.h - 1) * s.stride;
    switch (reading) {
    case 0: start = s.mask, xStep = 1, lineStep = s.stride; break;
    // The half turn starts at the last pixel and walks both ways backwards, so no pixels need to
    // be copied.
    case 2: start = s.mask + lastRow + s.w - 1, xStep = -1, lineStep = -s.stride; break;
    case 1: start = s.mask + s.w - 1, xStep = s.stride, lineStep = -1; break;
    default: start = s.mask + lastRow, xStep = -s.stride, lineStep = 1; break;
    }
    const bool rows = reading == 1 || reading == 3;
    // Readings 1 and 3 run x along the image's rows, so length, line count and edge profile all
    // swap together.
    length = rows ? s.h : s.w;
    lines = rows ? s.w : s.h;
    edges = rows ? s.rowEdges : s.columnEdges;
}

int32_t IdCardReading::reference(int32_t x) const
{
    if (x < 0 || x >= length) return 0;
    // Readings 2 and 3 run against image order, so the profile is mirrored: with length 100, x = 0
    // reads edges[99].
    return edges[index >= 2 ? length - 1 - x : x];
}

bool IdCardBand::load(int32_t firstLine)
{
    constexpr int32_t kBandLines = 4;
    if (firstLine < 0 || firstLine + kBandLines > reading.lines) return false;
    // cdcGetDataLine accumulates, so the previous band has to be cleared before each load.
    std::fill(sig.begin(), sig.end(), 0);
    cdcGetDataLine(sig.data(), reading.length, reading.start, firstLine, reading.length, kBandLines, reading.xStep,
                   reading.lineStep, reading.sample->maskFlag);
    sums[0] = 0;
    // Prefix sums: sums[x + 1] holds the total of sig[0] to sig[x], which lets score() take any
    // segment as one difference, whatever its length.
    for (size_t x = 0; x < sig.size(); ++x) sums[x + 1] = sums[x] + sig[x];
    return true;
}

int64_t IdCardBand::score(const IdCardWeights* weights, int count, int32_t m) const
{
    // Clamping makes positions outside the reading count as 0. A segment 10..25 at m = -15 becomes
    // upTo(11) - upTo(-5), which is the sum of sig[0] to sig[10].
    auto upTo = [&](int64_t x) { return sums[size_t(std::clamp<int64_t>(x, 0, reading.length))]; };
    int64_t total = 0;
    for (int k = 0; k < count; ++k)
        total += weights[k].weight * (upTo(int64_t(m) + weights[k].to + 1) - upTo(int64_t(m) + weights[k].from));
    return total;
}

// Positions come back in profile order even when the walk starts at the far end. The walk stops at
// the shorter of count and n.
int32_t cdcIdCardRunStart(const int32_t* profile, int32_t n, bool fromEnd, int32_t count, const IdCardRunRule& rule)
{
    int32_t run = 0, high = -1, best = -1;
    for (int32_t k = 0; k < std::min(count, n); ++k) {
        const int32_t p = fromEnd ? n - 1 - k : k;
        const int32_t v = profile[p];
        if (v <= rule.low) {
            // A low value also drops a high position already found, so a short burst before the
            // real run cannot be returned.
            run = 0, high = -1, best = -1;
            continue;
        }
        ++run;
        if (high < 0 && v > rule.high) high = p;
        // The strict comparison keeps the first of equal maxima as seen from the end the walk
        // starts at.
        if (best < 0 || v > profile[best]) best = p;
        // The run may grow past the high value before it is accepted: with minRun 8, the ninth
        // value in a row above low returns the position remembered in high.
        if (high >= 0 && run > rule.minRun) return high;
        if (rule.fallbackRun > 0 && high < 0 && run > rule.fallbackRun) return best;
    }
    return -1;
}

// Missing planes and bad geometry are told apart from sizes that are merely unsupported. A card
// side under 80 pixels or a resolution under 50 gives the second code.
int cdcIdCardCheckArgs(const IdCardSample& s)
{
    if (!s.mask || !s.columnEdges || !s.rowEdges || !s.columnColour || !s.rowColour || s.w < 1 || s.h < 1 ||
        s.stride < s.w) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    if (s.cardLong < 80 || s.cardShort < 80 || s.resolution < 50 || s.allowLong < 0 || s.allowShort < 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
        return kCdcNotSupported;
    }
    return kCdcOk;
}

// Logs the result and hands rc back unchanged, so a check can end with a single return.
int cdcIdCardReport(const IdCardFound& found, int rc)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nIsIDCard=%d\n", found.isCard);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: X=%d\n", found.x);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: Y=%d\n", found.y);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: SizeX=%d\n", found.w);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: SizeY=%d\n", found.h);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
