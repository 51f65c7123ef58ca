// The card front: red areas along the long side in three bands (start, refined start,
// refined end), then the short side from the colour and edge profiles.
#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/id_card_reading.h"

namespace {

// Looks for the card front by scoring bands of the red mask against weight tables, in the two
// readings that the orientation allows. FindStart gives a first start and band, RefineStart
// corrects the start in a band further across, and RefineEnd corrects the end in a third; each
// relies on the span left by the one before. The span is then turned back into sample coordinates,
// and ShortSide and LongSide settle the rectangle on the profiles. A reading that fails a stage
// gives way to the next.
constexpr IdCardWeights kFront1[] = {{10, 31, -1}, {32, 55, 4}, {56, 103, -1}, {104, 137, 1}, {138, 199, -1}};
constexpr IdCardWeights kFront2[] = {{10, 55, 4}, {56, 103, -1}, {138, 199, -1}};
constexpr IdCardWeights kFront3[] = {{20, 218, -1}, {219, 289, 2}};

// Where the card starts (U) and ends (E) along the reading's x.
struct LongSpan {
    // U and E are positions in the reading, and band is the offset across the card at which the
    // start was found; the later stages place their bands relative to it.
    int32_t U = 0, E = 0, band = 0;
};

// The first rising step (sig <= -2, then `rise` values >= 2) from the start.
int32_t RisingStep(const IdCardBand& band, int32_t length, int rise)
{
    // The bound keeps x + rise inside the band; -1 means no step.
    for (int32_t x = 0; x + rise < length; ++x) {
        bool up = band.at(x) <= -2;
        for (int k = 1; k <= rise && up; ++k) up = band.at(x + k) >= 2;
        if (up) return x;
    }
    return -1;
}

// The last falling step (two values >= 2, then sig <= -2) from the end.
int32_t FallingStep(const IdCardBand& band, int32_t length)
{
    for (int32_t x = length - 1; x >= 3; --x)
        if (band.at(x) <= -2 && band.at(x - 1) >= 2 && band.at(x - 2) >= 2) return x;
    return -1;
}

bool FindStart(const IdCardSample& s, const IdCardReading& r, IdCardBand& band, LongSpan& span)
{
    // The threshold rises to each accepted score, so the best candidate wins, and the later one on
    // a tie.
    int64_t threshold = 786;
    bool found = false;
    for (int32_t c = 0; c < s.allowShort; ++c) {
        if (!band.load(20 + c)) continue;
        // -2 means not searched yet and -1 means no step. The step depends on the band alone, so
        // it is looked up once per band.
        int32_t rise = -2;
        for (int32_t m = -s.allowLong; m < s.allowLong; ++m) {
            const int64_t score = band.score(kFront1, 5, m);
            if (score < threshold) continue;
            threshold = score, found = true;
            if (rise == -2) rise = RisingStep(band, r.length, 1);
            // A step at x is the last place of the table's first range, offset 31, so the card
            // starts at x - 31. With border 12, a step at 40 gives 9; one at 60 gives 29, which is
            // too far in, and the shift m is used.
            span.U = rise >= 0 && rise - 31 < s.border ? rise - 31 : m;
            span.E = span.U + s.cardLong;
            span.band = c;
        }
    }
    return found;
}

bool RefineStart(const IdCardSample& s, const IdCardReading& r, IdCardBand& band, LongSpan& span)
{
    int64_t threshold = 647;
    bool accepted = false;
    // Fixed here because U changes inside the loops, and the range of m must not drift with it.
    const int32_t u0 = span.U;
    for (int32_t d = -8; d < 8; ++d) {
        if (!band.load(span.band + 40 + d)) continue;
        const int32_t x = RisingStep(band, r.length, 2);
        for (int32_t m = u0 - 8; m < u0 + 8; ++m) {
            const int64_t score = band.score(kFront2, 3, m);
            if (score < threshold) continue;
            int32_t& U = span.U;
            // Q is the start that the step implies, 5 before it: a step at 17 gives 12. It counts
            // as near within 15 pixels of the current U.
            const int32_t Q = x >= 0 ? x - 5 : U;
            const bool near = x >= 0 && std::abs(U - Q) < 16;
            const int32_t Z = x >= 0 ? x + 6 : U + s.border;
            int32_t edge = -1;
            // Walks from just inside the start towards 0, so the first strong line met is the
            // innermost one.
            for (int32_t p = std::min(Z, r.length - 1); p >= 0 && Z >= 0 && edge < 0; --p)
                if (r.reference(p) > 140) edge = p;
            bool ok = true;
            if (edge >= 0 && std::abs(U - edge) < 16) {
                // When line and step both lie within the border, the one further in wins.
                // Otherwise the line is preferred if it is inside the border, then the step; with
                // neither, U stays and the score still counts.
                if (near && edge < s.border && Q < s.border) U = std::max(edge, Q);
                else if (edge < s.border) U = edge;
                else if (near) U = Q;
            } else {
                // Without a line close to U the step must confirm the start, or the candidate is
                // rejected and the threshold stays.
                ok = near;
                if (near) U = Q;
            }
            if (ok) threshold = score, accepted = true;
        }
    }
    return accepted;
}

bool RefineEnd(const IdCardSample& s, const IdCardReading& r, IdCardBand& band, LongSpan& span)
{
    int64_t threshold = 750;
    bool accepted = false;
    for (int32_t d = -16; d < 16; ++d) {
        if (!band.load(span.band + 180 + d)) continue;
        const int32_t x = FallingStep(band, r.length);
        for (int32_t m = span.U - 16; m < span.U + 16; ++m) {
            const int64_t score = band.score(kFront3, 2, m);
            if (score < threshold) continue;
            int32_t& E = span.E;
            // The end counterpart of the start rule: 8 past the falling step, near within 19
            // pixels.
            const int32_t Q = x >= 0 ? x + 8 : E;
            const bool near = x >= 0 && std::abs(E - Q) < 20;
            const int32_t A = x >= 0 ? x - 6 : E - s.border;
            int32_t edge = -1;
            // Runs outwards from just inside the end, again taking the innermost strong line.
            for (int32_t p = std::max(A, 0); p < r.length && edge < 0; ++p)
                if (r.reference(p) > 140) edge = p;
            bool ok = true;
            if (edge >= 0 && std::abs(E - edge) < 20) {
                // The end zone is the last border pixels of the reading. For length 330 and border
                // 12 it begins at 318, so a line at 322 and a near step at 320 give 320. A line
                // before the zone is passed over for the step or, without one, for the shift plus
                // the card length.
                const int32_t M = r.length - s.border;
                if (edge >= M) E = near && Q >= M ? std::min(edge, Q) : edge;
                else E = near ? Q : m + s.cardLong;
            } else {
                ok = near;
                if (near) E = Q;
            }
            if (ok) threshold = score, accepted = true;
        }
    }
    return accepted;
}

// The card across its long side from the colour profile, each end moved onto a strong
// edge line close inside it. False when either end is missing.
bool ShortSide(const IdCardSample& s, int32_t& first, int32_t& size)
{
    const bool land = s.landscape();
    const int32_t n = land ? s.h : s.w;
    const int32_t* colour = land ? s.rowColour : s.columnColour;
    const int32_t* edges = land ? s.rowEdges : s.columnEdges;
    const int32_t count = std::max(s.allowShort + 16, 24);
    const IdCardRunRule rule{50, 80, 16, 24};
    int32_t g = cdcIdCardRunStart(colour, n, false, count, rule);
    int32_t h = cdcIdCardRunStart(colour, n, true, count, rule);
    if (g < 0 || h < 0) return false;
    // Scans from the inside out, so the innermost line wins: with g at 10 and lines at 12 and 15,
    // g becomes 15. If none is strong enough, the colour position stays.
    for (int32_t p = std::min(g + 6, n - 1); p >= g + 1; --p)
        if (edges[p] > 180) {
            g = p;
            break;
        }
    for (int32_t p = std::max(h - 6, 0); p <= h - 1; ++p)
        if (edges[p] > 180) {
            h = p;
            break;
        }
    first = g, size = h - g + 1;
    return true;
}

// The ends along the long side moved onto strong edge lines within 4 pixels.
void LongSide(const IdCardSample& s, int32_t& start, int32_t& width)
{
    const bool land = s.landscape();
    const int32_t n = land ? s.w : s.h;
    const int32_t* edges = land ? s.columnEdges : s.rowEdges;
    // One past the last pixel, taken before start moves so that the far end stays put. From start
    // 10 and width 300, a line at 12 gives start 12 and width 298.
    const int32_t end = start + width;
    for (int32_t p = std::min(start + 4, n - 1); p >= std::max(start - 4, 0); --p)
        if (edges[p] > 120) {
            start = p, width = end - start;
            break;
        }
    for (int32_t p = std::max(end - 4, 0); p <= std::min(end + 4, n - 1); ++p)
        if (edges[p] > 120) {
            width = p - start;
            break;
        }
}

}  // namespace

int cdcCheckTaiwanIDCardFront(const IdCardSample& s, IdCardFound& found)
{
    found = IdCardFound{0, 0, 0, s.w, s.h};
    const int rc = cdcIdCardCheckArgs(s);
    if (rc == kCdcOk) {
        // Landscape samples try readings 0 and 2, the others 1 and 3.
        const int first = s.landscape() ? 0 : 1;
        for (int reading = first; reading <= first + 2; reading += 2) {
            const IdCardReading r(s, reading);
            IdCardBand band(r);
            LongSpan span;
            if (!FindStart(s, r, band, span) || !RefineStart(s, r, band, span) || !RefineEnd(s, r, band, span))
                continue;
            // Readings 2 and 3 run from the far side, so the card's end becomes its start: w 330
            // and E 322 give 7.
            int32_t start = reading == 2 ? s.w - span.E - 1 : reading == 3 ? s.h - 1 - span.E : span.U;
            int32_t width = span.E - span.U + 1;
            int32_t across = 0, acrossSize = 0;
            // The short side does not depend on the reading, so the other one could not succeed
            // either and the search ends.
            if (!ShortSide(s, across, acrossSize)) break;
            // Must follow the conversion above, because the edge profiles are indexed in sample
            // coordinates.
            LongSide(s, start, width);
            found = s.landscape() ? IdCardFound{1, start, across, width, acrossSize}
                                  : IdCardFound{1, across, start, acrossSize, width};
            break;
        }
    }
    return cdcIdCardReport(found, rc);
}
