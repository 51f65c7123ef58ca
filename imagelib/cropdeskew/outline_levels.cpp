// The paper's and the backing's levels for the sheet's outline.
#include "imagelib/cropdeskew/outline_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "imagelib/cropdeskew/cdc_log.h"

namespace {

constexpr int32_t kLeastPixels = 16;   // for a level to count
constexpr int32_t kLeastColumns = 16;  // for the lamp's fall-off to be fitted
constexpr double kInner = 0.1;         // of the rough box left out at each side (its edges)
constexpr int32_t kRimRows = 4;        // the image's first and last rows a column's backing is taken on
constexpr int32_t kBrightBacking = 96; // a backing this bright shows the lamp's fall-off

class Levels {
public:
    void add(int32_t v) { ++count_[size_t(std::clamp(v, 0, 255))], ++n_; }
    int64_t size() const { return n_; }
    // The most common level: the mean of the five neighbouring levels that hold the most.
    int32_t mode() const
    {
        if (!n_) return -1;
        int64_t best = -1, weighted = 0;
        for (int32_t v = 0; v < 256; ++v) {
            int64_t s = 0, w = 0;
            for (int32_t k = std::max(0, v - 2); k <= std::min(255, v + 2); ++k) s += count_[size_t(k)], w += k * count_[size_t(k)];
            if (s > best) best = s, weighted = w;
        }
        return int32_t((weighted + best / 2) / best);
    }
    // Whether the levels about `peak` stand apart from those about `centre`: fewer a level
    // lie between `reach` and twice that from `centre` (towards `peak`) than half as many
    // as about the peak. A backing's own spread, or its fall-off, fills that stretch.
    bool peakApart(int32_t peak, int32_t centre, int32_t reach) const
    {
        int64_t atPeak = 0, between = 0;
        for (int32_t v = peak - 2; v <= peak + 2; ++v) atPeak += at(v);
        const int32_t dir = peak < centre ? -1 : 1;
        for (int32_t d = reach + 1; d <= 2 * reach; ++d) between += at(centre + dir * d);
        return 2 * between * 5 < atPeak * reach;
    }
    // How many levels lie within `reach` of `centre`.
    int64_t near(int32_t centre, int32_t reach) const
    {
        int64_t n = 0;
        for (int32_t v = centre - reach; v <= centre + reach; ++v) n += at(v);
        return n;
    }
    // The spread about `centre` within `reach` of it, as a standard deviation.
    double spread(int32_t centre, int32_t reach) const
    {
        int64_t n = 0;
        for (int32_t d = 0; d <= reach; ++d) n += at(centre - d) + (d ? at(centre + d) : 0);
        int64_t seen = 0;
        for (int32_t d = 0; d <= reach; ++d)
            if ((seen += at(centre - d) + (d ? at(centre + d) : 0)) * 2 >= n) return 1.4826 * std::max(d, 1);
        return 1.4826 * reach;
    }

private:
    int64_t at(int32_t v) const { return v < 0 || v > 255 ? 0 : count_[size_t(v)]; }
    std::array<int64_t, 256> count_{};
    int64_t n_ = 0;
};

}  // namespace

// A column's backing on the image's first or last rows (or, on a strip, its first own
// rows): the band's mean where its pixels agree. With `paper` >= 0 (the paper's level in
// the column) the pixels within `unlike` of it are left out (where the sheet runs past
// the border the band shows paper), a band far from `backing` (the most common backing,
// in the column) is content, and the band nearer it wins (on stripes, the one with more
// pixels left); without, the darker band.
int32_t OutlineLevels::rimBacking(int32_t x, int32_t paper, int32_t backing, int32_t unlike) const
{
    const int32_t H = r_.luma.height, first = std::clamp(r_.firstRow, 0, H - 1);
    int32_t best = -1, bestN = 0;
    for (const int32_t y0 : {first, H - kRimRows}) {
        int32_t sum = 0, n = 0, lo = 255, hi = 0;
        for (int32_t y = std::max(first, y0); y < std::min(H, y0 + kRimRows); ++y) {
            const int32_t v = level(x, y);
            if (paper >= 0 && std::abs(v - paper) <= unlike) continue;
            sum += v, ++n, lo = std::min(lo, v), hi = std::max(hi, v);
        }
        if (n < kRimRows - 1 || hi - lo > 3 * unlike) continue;
        const int32_t mean = (sum + n / 2) / n;
        if (paper < 0) {
            best = best < 0 ? mean : std::min(best, mean);
            continue;
        }
        // Content on a sheet the image's border cuts, or on the sheet before, is no
        // backing: a column's differs from the most common by little, and lies nearer it
        // than the paper (a band down the sheet along a side it runs past), but for
        // stripes. Of two bands the one nearer the most common.
        const int32_t offBacking = std::abs(mean - backing);
        if (!r_.stripedBacking && (offBacking > std::max(3 * unlike, backing / 5) || std::abs(mean - paper) < offBacking))
            continue;
        if (best >= 0 && (r_.stripedBacking ? n <= bestN : std::abs(mean - backing) >= std::abs(best - backing)))
            continue;
        best = mean, bestN = n;
    }
    return best;
}

// The lamp's gain by column: the fall-off 1 - f u^2 (u from -1 at the line's first
// column to 1 at its last) that a bright backing's level along the line (`local`, -1
// where not seen) follows, fitted by least squares. 1 everywhere when too few columns
// show it, on a dark backing (whose level barely moves), on stripes, and where the levels
// do not follow the curve to a level or two (a step between backing and paper where the
// sheet runs past the border in some columns: no fall-off to take out).
void OutlineLevels::gainByColumn(const int32_t* local, double* gain) const
{
    const int32_t W = r_.luma.width;
    std::fill(gain, gain + W, 1.0);
    if (r_.stripedBacking) return;
    double n = 0, sq = 0, sqq = 0, sb = 0, sqb = 0, sbb = 0, far = 0;
    for (int32_t x = 0; x < W; ++x) {
        if (local[x] < kBrightBacking) continue;
        const double u = (x + 0.5) / W * 2 - 1, q = u * u, b = local[x];
        n += 1, sq += q, sqq += q * q, sb += b, sqb += q * b, sbb += b * b, far = std::max(far, q);
    }
    const double det = n * sqq - sq * sq;
    if (n < kLeastColumns || far < 0.25 || det <= 0) return;
    // b = a - c q: a the level at the middle, c / a the fall-off.
    const double c = -(n * sqb - sq * sb) / det, a = (sb + c * sq) / n;
    const double residual = (sbb - a * sb + c * sqb) / n;
    if (a <= 0 || c <= 0 || std::sqrt(std::max(0.0, residual)) > 0.01 * a + 1.5) return;
    const double f = std::min(0.25, c / a);
    for (int32_t x = 0; x < W; ++x) {
        const double u = (x + 0.5) / W * 2 - 1;
        gain[x] = 1 - f * u * u;
    }
}

int OutlineLevels::measure()
{
    const SampleLuma& l = r_.luma;
    const int32_t W = l.width, H = l.height, first = std::clamp(r_.firstRow, 0, H - 1);
    if (!columns_.allocate(uint64_t(W))) return kCdcNoMemory;
    // The paper: the most common level inside the rough box, clear of its edges (or the
    // image's, when the box is too small to show it).
    int32_t bx0 = std::max(0, r_.boxLeft), bx1 = std::min(W, r_.boxRight);
    int32_t by0 = std::max(first, r_.boxTop), by1 = std::min(H, r_.boxBottom);
    if (bx1 - bx0 < kLeastPixels || by1 - by0 < kLeastPixels) bx0 = 0, bx1 = W, by0 = first, by1 = H;
    const int32_t ix = int32_t(kInner * (bx1 - bx0)), iy = int32_t(kInner * (by1 - by0));
    Levels raw;
    for (int32_t y = by0 + iy; y < by1 - iy; y += 2)
        for (int32_t x = bx0 + ix; x < bx1 - ix; x += 2) raw.add(level(x, y));
    if (raw.size() < kLeastPixels) return 0;
    const int32_t p0 = raw.mode();
    if (p0 <= 0) return 0;
    const int32_t unlike = std::max(6, int32_t(5 * raw.spread(p0, 16) + 0.5));

    // The lamp's fall-off, from what the image's first and last rows show in each column
    // (backing, or paper where the sheet runs past them: both fall off alike); the levels
    // below are taken with it taken out.
    CdcWorkBuffer<int32_t> local("pOutlineBacking"), plain("pOutlineRim");
    CdcWorkBuffer<double> gain("pOutlineGain");
    if (!local.allocate(uint64_t(W)) || !plain.allocate(uint64_t(W)) || !gain.allocate(uint64_t(W)))
        return kCdcNoMemory;
    for (int32_t x = 0; x < W; ++x) plain.p[x] = rimBacking(x, -1, -1, unlike);
    gainByColumn(plain.p, gain.p);
    auto flat = [&](int32_t x, int32_t y) { return int32_t(level(x, y) / gain.p[x] + 0.5); };
    Levels paper;
    for (int32_t y = by0 + iy; y < by1 - iy; y += 2)
        for (int32_t x = bx0 + ix; x < bx1 - ix; x += 2) paper.add(flat(x, y));
    paper_ = paper.mode();
    const double paperNoise = paper.spread(paper_, 16);

    // The backing: the most common level on the image's outermost two lines of each side;
    // where that is the paper's (the sheet runs past most of them), the level of a side
    // that shows it whole, else the most common level unlike it (beyond five times its noise) when a twentieth of them show it and it
    // stands apart; else as measured.
    Levels rim, unlikeRim;
    auto rimAdd = [&](int32_t x, int32_t y) {
        const int32_t v = flat(x, y);
        rim.add(v);
        if (std::abs(v - paper_) > unlike) unlikeRim.add(v);
    };
    for (int32_t k = 0; k < 2; ++k) {
        for (int32_t x = 0; x < W; ++x) rimAdd(x, std::min(H - 1, first + k)), rimAdd(x, std::max(first, H - 1 - k));
        for (int32_t y = first; y < H; ++y) rimAdd(std::min(W - 1, k), y), rimAdd(std::max(0, W - 1 - k), y);
    }
    // A side of the image that shows one level unlike the paper from corner to corner
    // shows the backing beyond a sheet edge inside the image: content reaches both
    // corners only where the sheet runs past both neighbouring sides too. Where two sides
    // show such levels, the band along one is content: the backing is the level more of
    // the rim shows (it goes on down the neighbouring sides to the sheet's edge).
    int32_t wholeSide = -1;
    int64_t wholeCount = 0;
    for (int side = 0; side < 4; ++side) {
        const bool rows = side == 0 || side == 3;
        const int32_t n = rows ? W : H - first;
        auto at = [&](int32_t k) { return rows ? flat(k, side == 0 ? first : H - 1) : flat(side == 1 ? 0 : W - 1, first + k); };
        Levels line;
        for (int32_t k = 0; k < n; ++k) line.add(at(k));
        const int32_t m = line.mode();
        if (n < kLeastPixels || std::abs(m - paper_) <= unlike || line.near(m, unlike) * 10 < int64_t(n) * 9 ||
            std::abs(at(0) - m) > unlike || std::abs(at(n - 1) - m) > unlike)
            continue;
        const int64_t shown = rim.near(m, unlike);
        if (shown > wholeCount) wholeSide = m, wholeCount = shown;
    }
    shown_ = std::abs(rim.mode() - paper_) > unlike || wholeSide >= 0;
    if (std::abs(rim.mode() - paper_) > unlike) {
        backing_ = rim.mode();
    } else if (wholeSide >= 0) {
        backing_ = wholeSide;
    } else if (unlikeRim.size() >= std::max<int64_t>(8, rim.size() / 20) &&
               rim.peakApart(unlikeRim.mode(), paper_, unlike)) {
        backing_ = unlikeRim.mode();
    } else if (r_.backing >= 0 && std::abs(r_.backing - paper_) > unlike) {
        backing_ = r_.backing;
    }
    // A backing within twice the paper's noise of it, or nearer it than what is left of
    // the lamp's fall-off may move either, is not told from it by its level: the sheet
    // shows by its shadow alone.
    const double fallOff = 1.0 - *std::min_element(gain.p, gain.p + W);
    distinct_ = backing_ >= 0 && std::abs(backing_ - paper_) > std::max(2.0 * unlike, 0.5 * fallOff * paper_);

    // The backing of each column, where the image's first or last rows show it: a
    // backing striped down the feed differs from column to column but not down it.
    // Elsewhere the most common level.
    for (int32_t x = 0; x < W; ++x)
        local.p[x] = distinct_ ? rimBacking(x, int32_t(paper_ * gain.p[x] + 0.5), int32_t(backing_ * gain.p[x] + 0.5),
                                            unlike)
                               : -1;

    Levels residual;
    for (int32_t x = 0; distinct_ && x < W; ++x)
        for (const int32_t y0 : {first, H - kRimRows})
            for (int32_t y = std::max(first, y0); local.p[x] >= 0 && y < std::min(H, y0 + kRimRows); ++y)
                if (std::abs(level(x, y) - local.p[x]) <= 3 * unlike) residual.add(128 + level(x, y) - local.p[x]);
    const double backingNoise = residual.size() >= kLeastPixels ? residual.spread(128, 32) : 1.0;

    // Bands per column, the fall-off put back in.
    const int32_t near = near_ = std::max(4, int32_t(3 * backingNoise + 2.5));
    const int32_t dark = std::max(8, int32_t(3 * paperNoise + 4.5));
    const int32_t paperBand = std::max(4, int32_t(2 * paperNoise + 2.5));
    const int32_t settle = std::max(1, int32_t(backingNoise + 0.5));
    for (int32_t x = 0; x < W; ++x) {
        const double g = gain.p[x];
        auto at = [&](double v) { return int32_t(std::lround(v * g)); };
        Column& c = columns_.p[x];
        const int32_t p = at(paper_);
        if (!distinct_) {
            // Only the shadow's body, well below backing and paper both, is taken for
            // it: its faint rim fades into the backing's own texture. Back up to the
            // lower of them is the paper inside it.
            const int32_t b = plain.p[x] >= 0 ? plain.p[x] : backing_ >= 0 ? at(backing_) : p;
            const int32_t lower = std::min(p, b);
            c.backing = b;
            c.dark = lower - std::max(at(dark), lower / 8), c.backingLow = c.dark, c.backingHigh = 255;
            c.paperLow = lower - at(paperBand), c.paperHigh = 255;
            c.bright = true, c.apart = false;
            continue;
        }
        // Off stripes, a column whose rim lies within a four-pixel mean's noise of the
        // most common backing shows that backing: the rim's jitter moved each column's
        // bands a level or two, a page's apart from its transpose's (other rim pixels).
        int32_t b = local.p[x] >= 0 ? local.p[x] : at(backing_);
        if (!r_.stripedBacking && std::abs(b - at(backing_)) <= settle) b = at(backing_);
        c.backing = b;
        c.paperLow = at(paper_ - paperBand), c.paperHigh = at(paper_ + paperBand);
        c.bright = b > p - at(unlike);
        if (std::abs(b - p) <= at(unlike)) {
            c.dark = std::min(p, b) - at(dark), c.backingLow = c.dark, c.backingHigh = 255;
            c.apart = false;
        } else if (b < p) {
            // Far darker than the backing is the sheet's dark content, or a shadow.
            c.dark = b - std::max(2 * near, b / 4), c.backingLow = 0, c.backingHigh = b + std::min(near, (p - b) / 2);
            c.apart = true;
        } else {
            c.dark = at(paper_ - dark);
            c.backingLow = b - std::min(near, (b - p) / 2), c.backingHigh = 255;
            c.apart = true;
        }
    }
    return 1;
}
