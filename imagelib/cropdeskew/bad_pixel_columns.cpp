// The bad-column search: votes on sampled lines, the top and bottom border test of
// adaptive mode, the pass that marks bad columns and their unlike neighbours, the
// replacement columns, the group count and the side padding.
#include "imagelib/cropdeskew/bad_pixel_columns.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/pixel_layout.h"

namespace {

// The search's lengths for a strip.
struct Limits {
    int32_t N, B, fixedDemand, adaptiveDemand, zoneDemand, M, M2, mismatch, borderDepth, borderMatch, borderRun,
        sideBand;

    Limits(int32_t isPageMode, int32_t H, int32_t xRes, int32_t yRes, int32_t S)
    {
        // Sampled lines lie 4% of an inch apart below 300 dpi and 6% from there on: at 300 dpi, 18
        // lines.
        N = yRes < 300 ? Rnd(0.04 * yRes) : Rnd(0.06 * yRes);
        B = isPageMode ? Rnd(0.15 * yRes) : Rnd(0.2 * yRes);
        // N can be 0 at a very low resolution, and this constructor runs before the entry function
        // rejects that, so the divisor falls back to 1.
        const double n = N > 0 ? N : 1;
        fixedDemand = Rnd(B / n);
        // Demands are lengths divided by the line spacing. At 300 dpi and 3300 lines, 15% of the
        // height is 495, capped at 300, and 300 / 18 gives 17.
        adaptiveDemand = Rnd(std::min(Rnd(0.15 * H), yRes) / n);
        zoneDemand = Rnd(std::min(Rnd(0.1 * H), yRes) / n);
        M = std::min(Rnd(0.1 * xRes), S);
        M2 = std::max(1, M >> 1);
        // At 300 dpi: 0.8 × 300 / 18 + 0.5 = 13.83, cut to 13 sampled lines.
        mismatch = int32_t(0.8f * float(yRes) / float(n) + 0.5f);
        borderDepth = Rnd(0.08 * yRes);
        borderMatch = std::max(1, Rnd(0.008 * yRes));
        borderRun = Rnd(0.04 * yRes);
        sideBand = Rnd(0.2 * xRes);
    }
};

// The strip as channel planes: value(y, x, c) for the colours that are examined.
struct Strip {
    const uint8_t* data;
    int32_t step, channels, W, H;
    int32_t nc;        // 1 for gray, 3 for R, G, B
    int32_t off[3];    // byte offsets of the examined colours

    uint8_t at(int32_t y, int32_t x, int32_t c) const { return data[int64_t(y) * step + int64_t(x) * channels + off[c]]; }
};

// Holds the state shared by the steps, which depend on their order: zones() and means() fill what
// votes() reads, candidates() judges the counts, markBad() turns candidates into flags, and
// groups() reads the bad_ row that markBad() leaves. It owns no memory; the strip, the limits and
// both buffers must outlive it.
class BadColumnSearch {
public:
    // stats is split into W + 2 ints for extra_, then nc times as many for count_ and again for
    // mean_. work holds two rows of W + 2M + 2 bytes, each entered at M + 1, so indexes from -(M +
    // 1) to W + M stay inside a row.
    BadColumnSearch(const Strip& s, const Limits& l, int32_t T, int32_t* stats, uint8_t* work)
        : s_(s), l_(l), T_(T), extra_(stats), count_(stats + (s.W + 2)), mean_(count_ + s.nc * (s.W + 2)),
          bad_(work + l.M + 1), candidate_(work + (s.W + 2 * l.M + 2) + l.M + 1)
    {
    }

    void zones(uint8_t mask);
    void means();
    void votes(int32_t adaptive);
    void candidates(int32_t adaptive);
    void markBad(uint8_t* flags);
    int32_t groups() const;

private:
    bool alike(int32_t a, int32_t b) const { return std::abs(a - b) < T_; }
    int32_t& count(int32_t x, int32_t c) { return count_[x * s_.nc + c]; }
    int32_t mean(int32_t x, int32_t c) const { return mean_[x * s_.nc + c]; }
    bool votesFor(int32_t y, int32_t x, int32_t c, bool allDark) const;
    bool failsBorder(int32_t x, int32_t c) const;
    // Sampled lines where column x of colour c is unlike column x + dx: true when some
    // colour reaches the mismatch limit.
    bool unlike(int32_t x, int32_t dx) const;

    const Strip& s_;
    const Limits& l_;
    int32_t T_;
    int32_t* extra_;
    int32_t* count_;
    int32_t* mean_;
    uint8_t* bad_;
    uint8_t* candidate_;
};

// Raises the demand for columns in the marked eighths of the width and for columns exactly M away
// from one. With W = 2400, M = 30 and mask 4, Z is 300, the zone is 600 to 899, and columns 570 to
// 929 get the extra demand.
void BadColumnSearch::zones(uint8_t mask)
{
    std::fill(extra_, extra_ + s_.W, 0);
    if (!mask) return;
    const int32_t Z = (s_.W + 7) / 8;
    auto hit = [&](int32_t x) { return (mask >> std::min(x / Z, 7)) & 1; };
    for (int32_t x = 0; x < s_.W; ++x)
        if (hit(x) || (x - l_.M >= 0 && hit(x - l_.M)) || (x + l_.M < s_.W && hit(x + l_.M))) extra_[x] = l_.zoneDemand;
}

void BadColumnSearch::means()
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Get background value.\n");
    for (int32_t x = 0; x < s_.W; ++x)
        for (int32_t c = 0; c < s_.nc; ++c) {
            int32_t sum = 0;
            for (int32_t y = 0; y < 32; ++y) sum += s_.at(y, x, c);
            // Adding 16 before the shift rounds the mean of 32 lines to nearest; the entry
            // function rejects strips with fewer lines.
            mean_[x * s_.nc + c] = (sum + 16) >> 5;
        }
}

// A pixel votes when it is like both probes, M and M2 columns away, on one side. Being more than
// 47 from the column's mean can also earn the vote without any probe.
bool BadColumnSearch::votesFor(int32_t y, int32_t x, int32_t c, bool allDark) const
{
    const int32_t v = s_.at(y, x, c), m = mean(x, c), M = l_.M, M2 = l_.M2;
    const bool far = std::abs(m - v) > 47;
    // The outer M columns can probe inwards only, and there a far value votes even when it is
    // dark.
    if (x < M) return far || (alike(v, s_.at(y, x + M, c)) && alike(v, s_.at(y, x + M2, c)));
    if (x >= s_.W - M) return far || (alike(v, s_.at(y, x - M, c)) && alike(v, s_.at(y, x - M2, c)));
    // A far pixel that is dark in all colours and not above the mean must still match a side,
    // since a dark streak looks the same. For gray with mean 200, a value of 100 votes at once,
    // while 30 and 190 need a matching side.
    if ((v <= m && allDark) || !far) {
        // Either side may agree: a left side cut by a streak at M/2 must not cost a clean
        // column its vote, or every streak would leave a second one beside it.
        return (alike(v, s_.at(y, x - M, c)) && alike(v, s_.at(y, x - M2, c))) ||
               (alike(v, s_.at(y, x + M, c)) && alike(v, s_.at(y, x + M2, c)));
    }
    return true;
}

void BadColumnSearch::votes(int32_t adaptive)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Count uniform pixels.\n");
    std::fill(count_, count_ + s_.nc * s_.W, 0);
    const int32_t demand = adaptive ? l_.adaptiveDemand : l_.fixedDemand;
    for (int32_t y = 0; y < s_.H; y += l_.N) {
        const int32_t weight = y < l_.B ? 3 : 1;
        for (int32_t x = 0; x < s_.W; ++x) {
            // Settled over all colours before any of them votes, so 200, 10, 10 is not dark.
            bool allDark = true;
            for (int32_t c = 0; c < s_.nc; ++c) allDark = allDark && s_.at(y, x, c) <= 63;
            for (int32_t c = 0; c < s_.nc; ++c)
                if (count(x, c) < extra_[x] + demand && votesFor(y, x, c, allDark)) count(x, c) += weight;
        }
    }
}

// Walks inwards from the top and the bottom while neighbouring lines stay alike, adding both walks
// into the same totals. A column fails when it holds its level long enough but hardly ever matches
// a column M away: at 300 dpi, 12 or more steps with fewer than 2 matches. The caller must keep x
// - M and x + M inside the width.
bool BadColumnSearch::failsBorder(int32_t x, int32_t c) const
{
    const int32_t M = l_.M;
    int32_t walked = 0, matches = 0;
    auto walk = [&](int32_t r, int32_t next) {
        const int32_t v = s_.at(r, x, c);
        if (!alike(v, s_.at(next, x, c))) return false;
        ++walked;
        if (alike(v, s_.at(r, x + M, c)) || alike(v, s_.at(r, x - M, c))) ++matches;
        return true;
    };
    const int32_t topEnd = std::min(l_.borderDepth, s_.H - 1);
    for (int32_t r = 0; r < topEnd && walk(r, r + 1); ++r) {
    }
    const int32_t bottomEnd = std::max(1, s_.H - l_.borderDepth);
    for (int32_t r = s_.H - 1; r >= bottomEnd && walk(r, r - 1); --r) {
    }
    return matches < l_.borderMatch && walked >= l_.borderRun;
}

void BadColumnSearch::candidates(int32_t adaptive)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Detect top/bottom border.\n");
    for (int32_t x = 0; x < s_.W; ++x) {
        candidate_[x] = 255;
        for (int32_t c = 0; c < s_.nc && candidate_[x]; ++c) {
            const int32_t n = count(x, c);
            // One colour short of the fixed demand is enough to reject the column. In adaptive
            // mode a count between the two demands is decided by the border test, where both
            // neighbours exist.
            if (n < extra_[x] + l_.fixedDemand) candidate_[x] = 0;
            else if (adaptive && n < extra_[x] + l_.adaptiveDemand && l_.M > 0 && x >= l_.M && x < s_.W - l_.M &&
                     failsBorder(x, c))
                candidate_[x] = 0;
        }
    }
}

bool BadColumnSearch::unlike(int32_t x, int32_t dx) const
{
    for (int32_t c = 0; c < s_.nc; ++c) {
        int32_t n = 0;
        for (int32_t y = 0; y < s_.H; y += l_.N)
            if (!alike(s_.at(y, x, c), s_.at(y, x + dx, c))) ++n;
        if (n >= l_.mismatch) return true;
    }
    return false;
}

// Expects flags preset to 255 and writes only the bad columns. A good candidate directly beside a
// bad one is marked too if it is unlike the column M further out, which catches the streak's soft
// edges. With M = 30 and column 100 bad, 99 is compared with 69 and 101 with 131.
void BadColumnSearch::markBad(uint8_t* flags)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Get bad pixels.\n");
    const int32_t M = l_.M;
    for (int32_t x = 0; x < s_.W; ++x) {
        // Left of column 0 lies the flags' zero padding.
        const uint8_t prev = x > 0 ? flags[x - 1] : 0;
        if (!candidate_[x]) {
            bad_[x] = 0;
            flags[x] = 0;
            if (x > M && prev != 0 && prev != 128) {
                if (unlike(x - 1, -M)) bad_[x - 1] = 0, flags[x - 1] = 0;
            } else if (prev == 128) {
                flags[x - 1] = 0;
            }
        } else if (x >= M && x < s_.W - 2 * M && prev == 0) {
            // 128 marks a bad right neighbour for one step. Being nonzero, it keeps the next
            // column from being tested as a neighbour as well, and that column then turns it into
            // 0. bad_ stays 255 here, so groups() does not count it.
            if (unlike(x, M)) flags[x] = 128;
        } else if (prev == 128) {
            flags[x - 1] = 0;
        }
    }
}

int32_t BadColumnSearch::groups() const
{
    const int32_t E = l_.sideBand;
    int32_t n = 0;
    // A group already running at the left band's edge counts as one starting there.
    for (int32_t x = E; x < s_.W - E; ++x)
        if (bad_[x] == 0 && (x == E || bad_[x - 1] != 0)) ++n;
    return n;
}

// Nearest usable column within S - 1, right before left; -1 without one.
int32_t Replacement(const uint8_t* flags, int32_t k, int32_t W, int32_t S)
{
    for (int32_t d = 1; d < S; ++d) {
        if (k + d < W && flags[k + d]) return k + d;
        if (k - d >= 0 && flags[k - d]) return k - d;
    }
    return -1;
}

void Replace(const uint8_t* flags, uint16_t* map, int32_t W, int32_t S)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Check POIPos.\n");
    // Without a find a column copies its neighbour's entry (never from outside the width).
    auto fix = [&](int32_t k, int32_t neighbour) {
        if (flags[k]) return;
        const int32_t r = Replacement(flags, k, W, S);
        if (r >= 0) map[k] = uint16_t(r);
        else if (neighbour >= 0 && neighbour < W) map[k] = map[neighbour];
    };
    // Runs right to left so that a column without a find copies an entry already settled on its
    // inner side.
    for (int32_t k = std::min(S, W) - 1; k >= 0; --k) fix(k, k + 1);
    for (int32_t k = S; k < W - S; ++k) fix(k, k - 1);
    // Column S - 1 was handled before column S had its final entry, so it is set again when both
    // are bad.
    if (S >= 1 && S < W && !flags[S - 1] && !flags[S]) map[S - 1] = map[S];
    for (int32_t k = std::max(W - S, 0); k < W; ++k) fix(k, k - 1);
}

}  // namespace

void cdcGetBadPixels_8u(int32_t adaptive, uint8_t zoneMask, int32_t* groupCount, int32_t isPageMode,
                        int32_t sideConsistent, int32_t sidePad, const uint8_t* strip, uint8_t* flags,
                        uint16_t* map, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                        int32_t height, int32_t step, int32_t xResolution, int32_t yResolution, int32_t T,
                        int32_t S)
{
    const Limits l(isPageMode, height, xResolution, yResolution, S);
    if (groupCount) *groupCount = 0;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    auto out = [] { CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n"); };
    CdcPixelLayout px;
    if (!flags || !strip || !map || width < 1 || height < 1 || T < 1 || step < 1 || l.N < 1 ||
        cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk || int64_t(step) < int64_t(width) * channels ||
        width <= 2 * l.M || height < 32 || width < int32_t(float(xResolution) * 0.8f + 0.5f) ||
        height < int32_t(float(yResolution) * 0.8f + 0.5f))
        return out();
    Strip s{strip, step, channels, width, height, channels == 1 ? 1 : 3, {px.r, px.g, px.b}};
    if (channels == 1) s.off[0] = 0;

    const uint64_t statsSize = uint64_t(2 * s.nc + 1) * uint64_t(width + 2) * sizeof(int32_t);
    auto* stats = static_cast<int32_t*>(cdcAllocateRetry(nullptr, statsSize));
    if (!stats) return out();
    const uint64_t workSize = 2 * (uint64_t(width) + 2 * uint64_t(l.M) + 2);
    auto* work = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, workSize));
    if (!work) {
        // Without room for its candidate flags the search cannot run: this strip keeps
        // the caller's flags and map.
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Memory allocation failed! Use pbyPOI information.\n");
        cdcFree(stats, "pnCountLine");
        return out();
    }
    // markBad() writes only zeros to bad_, so good columns depend on this preset.
    std::fill(work, work + workSize, uint8_t(255));

    BadColumnSearch search(s, l, T, stats, work);
    search.zones(zoneMask);
    search.means();
    search.votes(adaptive);
    search.candidates(adaptive);
    search.markBad(flags);
    Replace(flags, map, width, S);
    // Skipped when the two side bands meet, which leaves the count at 0.
    if (groupCount && l.sideBand < width - l.sideBand) *groupCount = search.groups();
    if (!sideConsistent) {
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s Pad the side of document.\n");
        // Done after Replace(), so bad side columns were still excluded while replacements were
        // chosen.
        for (int32_t x = 0; x < std::min(sidePad, width); ++x) flags[x] = 255, map[x] = uint16_t(x);
        for (int32_t x = std::max(width - sidePad, 0); x < width; ++x) flags[x] = 255, map[x] = uint16_t(x);
    }
    cdcFree(stats, "pnCountLine");
    cdcFree(work, "pbyBPPOIMem");
    out();
}
