// Skew angle voting on the edge map.
#include "imagelib/cropdeskew/skew_angle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/cropdeskew/cdc_rounding.h"

namespace {

constexpr int32_t kTanOne = 16384;  // 2.14 fixed point

// Bin k >= 1 with tan[k] <= m < tan[k+1] for m >= tan[1]; the table rises strictly, so
// a binary search finds the same bin as walking outwards from bin 0.
int32_t PositiveBin(const int32_t* tanTable, int32_t bins, int64_t m)
{
    // The search starts at tan[1], so the count of entries not above m is the bin itself. With
    // entries 100, 200 and 300, m = 200 gives bin 2; a value past the last entry gives bins.
    const int32_t* first = tanTable + 1;
    return int32_t(std::upper_bound(first, first + bins, m) - first);
}

// Points of one border, collected line by line.
struct BorderPoints {
    // The coordinate across the scan lines, x for the top border and y for the sides; rise is the
    // one found along the line.
    int32_t* run;
    int32_t* rise;
    int32_t capacity;
    int32_t n = 0;

    void add(int32_t r, int32_t s)
    {
        // Points past the capacity are dropped, though the caller still counts them toward its
        // quota for the line.
        if (n >= capacity) return;
        run[n] = r;
        rise[n] = s;
        ++n;
    }
};

// A point needs a set neighbour across the scan direction, so a lone pixel or a thin line running
// along the scan does not count.
class EdgeSampler {
public:
    EdgeSampler(const CDCInfo& info, int32_t mask) : info_(info), mask_(mask) {}

    bool hit(int32_t x, int32_t y) const
    {
        return (info_.pEdgeOrigin[int64_t(y) * info_.nEdgeWidthStep + x] & mask_) != 0;
    }
    // Scanning down a column the neighbours across are left and right.
    bool columnPoint(int32_t x, int32_t y) const { return hit(x, y) && (hit(x - 1, y) || hit(x + 1, y)); }
    // Scanning along a row they are above and below.
    bool rowPoint(int32_t x, int32_t y) const { return hit(x, y) && (hit(x, y - 1) || hit(x, y + 1)); }

private:
    const CDCInfo& info_;
    int32_t mask_;
};

// Every fourth line from the second is moved by a random amount of up to half a step.
int32_t Jitter(int32_t line, int32_t step)
{
    return (line % 4 == 1) ? cdcRand() % step - (step >> 1) : 0;
}

}  // namespace

// Adds to the histogram without clearing it, so the votes of successive borders pile up in the
// same bins. The work grows with the square of n.
void cdcGetTanMtx(const int32_t* run, const int32_t* rise, int32_t n, int32_t* hist, const int32_t* tanTable,
                  int32_t bins, int32_t minRun, int32_t bandLow, int32_t bandHigh)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    const int64_t lowest = tanTable[-bins - 1];
    const int64_t highest = tanTable[bins + 1];
    const int64_t flatLow = tanTable[-1];
    const int64_t flatHigh = tanTable[1];
    int32_t bandPairs = 0;
    for (int32_t i = 0; i < n; ++i) {
        const bool iInBand = rise[i] >= bandLow && rise[i] <= bandHigh;
        for (int32_t j = i + 1; j < n; ++j) {
            const int32_t d = run[j] - run[i];
            // Close points give coarse slopes. As minRun is above 0 in the calls here, this also
            // keeps d from being 0 in the division.
            if (std::abs(d) < minRun) continue;
            // A rise of 5 over a run of 100 becomes 5 * 16384 / 100 = 819, comparable with the
            // table entries.
            const int64_t m = int64_t(rise[j] - rise[i]) * kTanOne / d;  // the shift by 14, kept defined
            if (m <= lowest || m >= highest) continue;
            if (m > flatLow && m < flatHigh) {
                ++hist[0];
                if (iInBand && rise[j] >= bandLow && rise[j] <= bandHigh) ++bandPairs;
            } else if (m > 0) {
                ++hist[PositiveBin(tanTable, bins, m)];
            } else {
                // The table is symmetric, so a negative slope is looked up by its magnitude and
                // counted in the mirrored bin.
                ++hist[-PositiveBin(tanTable, bins, -m)];
            }
        }
    }
    // Only this call's band pairs are discounted, not level votes from earlier borders. If 200 of
    // 500 level votes are band pairs, 500 - 200 + 30 = 330 remain.
    if (bandPairs > 0) hist[0] = hist[0] - bandPairs + Rnd(bandPairs * 0.15);
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Out\n");
}

int cdcGetSkewedAngle(int32_t edgeMask, const CDCInfo* info, int32_t seamHalfBand, double* angle,
                      int32_t pointsPerLine, int32_t windowHalfWidth, float angleStep, int32_t minVotesBase)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    auto done = [](int result) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoGetAngle=%d\n", result);
        return result;
    };
    const CDCInfo& in = *info;
    // Seeding from the document's position makes the jitter, and so the angle, repeatable for the
    // same input.
    cdcSrand(uint32_t(in.nDocPos_Top));
    const int32_t res = in.SampleResolution;
    const int32_t top = in.nDocPos_Top, left = in.nDocPos_Left, right = in.nDocPos_Right, bottom = in.nDocPos_Bottom;
    const int32_t docW = right - left, docH = bottom - top;
    const float wideInches = float(docW) / float(res), highInches = float(docH) / float(res);
    // Larger documents are sampled more sparsely, which limits the number of pairs. At a
    // resolution of 200, an 8 inch wide document gets columns 24 apart and a 5 inch one 16.
    const int32_t xStep = wideInches > 6 ? Rnd(0.12 * res) : Rnd(0.08 * res);
    const int32_t yStep = highInches > 7 ? Rnd(0.16 * res) : highInches > 6 ? Rnd(0.12 * res) : Rnd(0.04 * res);
    if (angleStep >= 45) return done(0);
    int32_t bins;
    // The floor of 0.05 degrees bounds the tables at 900 bins on each side of 0; a step of 0.1
    // gives 450.
    if (angleStep < 0.05f) {
        angleStep = 0.05f;
        bins = 900;
    } else {
        bins = int32_t(45.0f / angleStep + 0.5f);
    }
    // The lower part of the document is left out for all three borders: a third of a tall one, an
    // eighth of a shorter one.
    const int32_t yLimit = highInches > 6 ? bottom - docH / 3 : bottom - (docH >> 3);
    const int32_t yEnd = std::max(0, yLimit);
    int32_t seamStop = 0, seamRestart = 0;
    // On a continued strip the rows around the join at nSmpTopExRows are skipped. Otherwise both
    // limits stay 0: the first column scan below is then empty and the second covers the whole
    // range.
    if (in.nIsContStrip) {
        const int32_t g = in.nSmpTopExRows;
        seamStop = std::max(1, g - seamHalfBand);
        seamRestart = g + seamHalfBand < in.SampleHeight - 1 ? g + seamHalfBand : in.SampleHeight - 2;
    }
    // A window wider than the table would read past the histogram, and the steps serve as divisors
    // later on.
    if (windowHalfWidth > bins || !in.pEdgeOrigin || res <= 0 || xStep <= 0 || yStep <= 0) return done(0);

    std::vector<int32_t> histogram(size_t(2 * bins + 3), 0);
    // Points at the middle entry, so that indices from -(bins + 1) to bins + 1 are valid; the
    // tangent table is laid out alike.
    int32_t* hist = histogram.data() + bins + 1;
    CdcWorkBuffer<int32_t> tanMemory("pnTanMtxValue");
    if (!tanMemory.allocate(uint64_t(2 * bins + 3))) return done(0);
    int32_t* tanTable = tanMemory.p + bins + 1;
    tanTable[0] = 0;
    const float binAngle = 0.01745329f * (45.0f * (1.0f / float(bins)));
    for (int32_t k = 1; k <= bins; ++k) {
        const int32_t t = Rnd(std::tan(double(float(k) * binAngle)) * kTanOne);
        tanTable[k] = t;
        tanTable[-k] = -t;
    }
    // Closes the table one angleStep past 45 degrees. Slopes at or beyond this bound get no vote.
    const int32_t bound = Rnd(std::tan((45.0 + double(angleStep)) * 0.01745329) * kTanOne);
    tanTable[bins + 1] = bound;
    tanTable[-bins - 1] = -bound;

    const int32_t minStep = std::min(xStep, yStep);
    const int32_t minVotes = minVotesBase / minStep;
    // Room for pointsPerLine points on each line of the longer side at the finer step, plus four
    // spare lines. For 1600 by 2200 pixels, a step of 24 and 3 points: 6600 / 24 + 12 = 287.
    const int32_t capacity = pointsPerLine * std::max(docH, docW) / minStep + 4 * pointsPerLine;
    if (minVotes > capacity || capacity <= 0) return done(0);
    // The first half holds runs and the second half rises. Each border may reuse the buffer
    // because its pairs are voted before the next one is collected.
    CdcWorkBuffer<int32_t> pixel("pnPixel");
    if (!pixel.allocate(uint64_t(2 * capacity))) return done(0);

    const EdgeSampler edges(in, edgeMask);
    const int32_t W = in.SampleWidth, H = in.SampleHeight;
    const int32_t band = Rnd(0.06 * res);

    // Top border: down each column above yEnd, leaving out the seam band.
    {
        BorderPoints pts{pixel.p, pixel.p + capacity, capacity};
        const int32_t nCols = (docW - xStep + (xStep >> 1)) / xStep;
        const int32_t firstStop = std::min(seamStop, yEnd);
        for (int32_t i = 0; i < nCols; ++i) {
            const int32_t x = left + i * xStep + Jitter(i, xStep);
            if (x < 0 || x >= W) continue;
            int32_t found = 0;
            // The row is negated so that a top border rising to the right has a positive slope.
            // Both scans share one quota, so the second only fills what the first left.
            for (int32_t y = std::max(top, 0); y < std::min(firstStop, H) && found < pointsPerLine; ++y)
                if (edges.columnPoint(x, y)) pts.add(x, -y), ++found;
            for (int32_t y = std::max({seamRestart, top, 0}); y < std::min(yEnd, H) && found < pointsPerLine; ++y)
                if (edges.columnPoint(x, y)) pts.add(x, -y), ++found;
        }
        cdcGetTanMtx(pts.run, pts.rise, pts.n, hist, tanTable, bins, xStep, -band, band);
    }

    // Left and right borders on rows below the top.
    const int32_t sideStart = top + (docH >> 4);
    const int32_t nRows = (yEnd - sideStart - yStep + (yStep >> 1)) / yStep;
    const int32_t half = W / 2;
    for (int32_t side = 0; side < 2; ++side) {
        BorderPoints pts{pixel.p, pixel.p + capacity, capacity};
        for (int32_t i = 0; i < nRows; ++i) {
            const int32_t y = sideStart + i * yStep + Jitter(i, yStep);
            if (y < 0 || y >= H) continue;
            int32_t found = 0;
            // Swapping the axes, y as run and x as rise, gives a side border the same slope and
            // sign as the top border of a document turned by the same angle. All three can
            // therefore vote into one histogram.
            if (side == 0) {
                for (int32_t x = std::max(left, 0); x < half && found < pointsPerLine; ++x)
                    if (edges.rowPoint(x, y)) pts.add(y, x), ++found;
            } else {
                for (int32_t x = std::min(right, W) - 1; x >= half && found < pointsPerLine; --x)
                    if (edges.rowPoint(x, y)) pts.add(y, x), ++found;
            }
        }
        // The band surrounds the image's own left or right side, where level lines count less.
        const int32_t bandLow = side == 0 ? -band : W - band;
        cdcGetTanMtx(pts.run, pts.rise, pts.n, hist, tanTable, bins, yStep, bandLow, bandLow + 2 * band);
    }

    // The strongest window of 2w + 1 bins; ties keep the one nearer bin 0, then the negative.
    const int32_t w = windowHalfWidth;
    auto windowSum = [&](int32_t centre) {
        int32_t sum = 0;
        for (int32_t j = centre - w; j <= centre + w; ++j) sum += hist[j];
        return sum;
    };
    // Starting from minVotes means a window must beat that number, not just equal it. The strict
    // comparisons below make ties keep the earlier candidate.
    int32_t best = std::max(windowSum(0), minVotes);
    int32_t offset = 0;
    for (int32_t k = 1; k <= bins - w; ++k) {
        const int32_t below = windowSum(-k);
        if (below > best) best = below, offset = -k;
        const int32_t above = windowSum(k);
        if (above > best) best = above, offset = k;
    }
    if (best <= minVotes) return done(0);
    // Bin k >= 1 holds the slopes from k to k + 1 steps (bin -k mirrors it) and bin 0 the
    // ones under a step either way, so each bin weighs at its middle; at its index the
    // centroid would lean half a step toward 0.
    int64_t moment = 0;
    for (int32_t j = offset - w; j <= offset + w; ++j) moment += int64_t(j == 0 ? 0 : 2 * j + (j > 0 ? 1 : -1)) * hist[j];
    // With 900 bins, 100 votes in bin 40 and 300 in bin 41 give a moment of 81 * 100 + 83 * 300 =
    // 33000, a centre of 41.25 bins and 2.0625 degrees, which rounds to 2.05 at a step of 0.05.
    const float centroid = float(moment) / 2.0f / float(best) / float(bins) * 45.0f;
    float rounded = centroid >= 0 ? float(int32_t(centroid / angleStep + 0.5f)) * angleStep
                                  : float(int32_t(centroid / angleStep - 0.5f)) * angleStep;
    // The middle of the outermost bin lies past 45 degrees: bin 900 of 900 stands for 45.025.
    rounded = std::clamp(rounded, -45.0f, 45.0f);
    *angle = double(rounded);
    return done(1);
}
