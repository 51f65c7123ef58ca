// Reading a 100-dpi mask in one of four orientations so that x runs along the card's long
// side: 0 as it is, 2 turned by 180 degrees, 1 x down the rows with lines from the right
// column leftwards, 3 x up the rows with lines from the left column rightwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/id_card_checks.h"

// For each of `lines` lines from mask + firstLine × lineStep, adds +1 to acc[x] where the
// byte at x × xStep carries any bit of flag and -1 elsewhere, x < min(width, accLength).
// Returns 1, or -2 without mask or accumulator.
int cdcGetDataLine(int32_t* acc, int32_t accLength, const uint8_t* mask, int32_t firstLine, int32_t width,
                   int32_t lines, int64_t xStep, int64_t lineStep, uint8_t flag);

struct IdCardReading {
    int index;
    const uint8_t* start;
    int64_t xStep, lineStep;
    int32_t length, lines;  // x range and line count
    const int32_t* edges;   // edge profile along x, in image order
    const IdCardSample* sample;

    IdCardReading(const IdCardSample& s, int reading);
    // The edge profile along x in this reading's order, 0 outside its range.
    int32_t reference(int32_t x) const;
};

// A segment of a weight template: weight on positions from .. to of the card.
struct IdCardWeights {
    int32_t from, to, weight;
};

// The signature of a band of 4 lines: lines carrying the flag minus lines without it at
// each x, 0 outside the reading.
class IdCardBand {
public:
    explicit IdCardBand(const IdCardReading& r) : reading(r), sig(size_t(r.length)), sums(size_t(r.length) + 1) {}
    // False when the band does not lie wholly within the reading's lines.
    bool load(int32_t firstLine);
    int32_t at(int32_t x) const { return x < 0 || x >= reading.length ? 0 : sig[size_t(x)]; }
    // Sum of weight × signature with the template's start at offset m.
    int64_t score(const IdCardWeights* weights, int count, int32_t m) const;

private:
    const IdCardReading& reading;
    std::vector<int32_t> sig;
    std::vector<int64_t> sums;
};

// A run search over a profile from one end, `count` positions: values above `low` form
// a run (any other ends it); the first value above `high` is taken once the run is longer
// than minRun; with fallbackRun, a run longer than that without such a value gives its
// largest value's position. Returns the position or -1.
struct IdCardRunRule {
    int32_t low, high, minRun, fallbackRun;
};
int32_t cdcIdCardRunStart(const int32_t* profile, int32_t n, bool fromEnd, int32_t count, const IdCardRunRule& rule);
