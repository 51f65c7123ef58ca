// Colour sampling beyond the band and the noisy repaint.
#include "imagelib/cropdeskew/dark_rim_repaint.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_random.h"

namespace {

// Paints over a dark band along one edge, position by position, with a colour taken from pixels
// deeper in the image. For each position with a depth, cdcDarkRimRepaint feeds pixels from a
// window of neighbouring positions to a FillSampler, which sorts them into dark and brighter
// ColourSum groups and hands back one mean. Positions run in ascending order because a gray edge
// may borrow the fills of earlier ones.
struct ColourSum {
    int64_t sum[3] = {};
    int32_t count = 0;
    int32_t latest[3] = {};

    void add(const int32_t v[3])
    {
        for (int c = 0; c < 3; ++c) sum[c] += v[c], latest[c] = v[c];
        ++count;
    }
    // Compares with the latest sample, not the mean, so a cluster can follow a slow gradient: 120,
    // 160, 200 all join, while a single jump of 48 in one channel does not.
    bool near(const int32_t v[3]) const
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(v[c] - latest[c]) > 47) return false;
        return true;
    }
    // Needs count above 0; both callers test for an empty group first. Adding count / 2 rounds to
    // the nearest value.
    void mean(int32_t out[3]) const
    {
        for (int c = 0; c < 3; ++c) out[c] = int32_t((sum[c] + count / 2) / count);
    }
};

// The samples of one position: dark neutral ones apart, the others in up to two clusters
// of similar colours.
class FillSampler {
public:
    FillSampler(const DarkRimPixels& p, uint8_t threshold) : px(p), thr(threshold) {}

    void add(const uint8_t* pixel)
    {
        int32_t v[3];
        const int channels = px.gray() ? 1 : 3;
        for (int c = 0; c < 3; ++c) v[c] = px.value(pixel, c < channels ? c : 0);
        if (isDark(v, px.luma(pixel))) return dark.add(v);
        if (clusters == 0 || cluster[0].near(v)) {
            cluster[0].add(v), clusters = std::max(clusters, 1);
        } else if (clusters == 1) {
            // The spread is twice the gap between the largest and smallest channel, so a gap of 15
            // gives 30 and the sample cannot open the second cluster. The first cluster has no
            // such test.
            if (!px.gray() && cdcChromaSpread(v[0], v[1], v[2]) > 29) return;
            cluster[1].add(v), clusters = 2;
        } else if (cluster[1].near(v)) {
            cluster[1].add(v);
        }
    }
    bool clusterColour(int32_t out[3]) const
    {
        if (clusters == 0) return false;
        (cluster[1].count > cluster[0].count ? cluster[1] : cluster[0]).mean(out);
        return true;
    }
    bool darkColour(int32_t out[3]) const
    {
        if (dark.count == 0) return false;
        dark.mean(out);
        return true;
    }

private:
    const DarkRimPixels& px;
    int32_t thr;
    ColourSum dark, cluster[2];
    int clusters = 0;

    bool isDark(const int32_t v[3], int32_t y) const
    {
        if (px.gray()) return v[0] < thr;
        const int32_t tol = y < 24 ? 7 : 11;
        return y < thr && std::abs(v[0] - v[1]) <= tol && std::abs(v[1] - v[2]) <= tol &&
               std::abs(v[2] - v[0]) <= tol;
    }
};

}  // namespace

int cdcDarkRimRepaint(const DarkRimPixels& px, const DarkRimLengths& L, const int32_t* F)
{
    const DarkRimEdge& e = px.e;
    const int32_t n = e.length;
    CdcWorkBuffer<int32_t> fills("pnDoGetPadMem");
    if (!fills.allocate(4 * uint64_t(n))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(16 * n));
        return kCdcNoMemory;
    }
    // Per position: 1 when filled, then the fill colour.
    int32_t* filled = fills.p;
    int32_t* fillColour = fills.p + n;
    // Zeroed because the carry below reads the flags of earlier positions, including skipped ones.
    std::fill(fills.p, fills.p + 4 * int64_t(n), 0);
    const int channels = px.gray() ? 1 : 3;
    for (int32_t i = 0; i < n; ++i) {
        if (F[i] < 1) continue;
        const int32_t count = std::min(F[i] + 1, e.acrossLimit);
        int32_t colour[3] = {};
        bool found = false, noise = true;
        if (px.t.useGivenColor) {
            for (int c = 0; c < 3; ++c) colour[c] = px.t.givenColor[c];
            found = true, noise = false;
        } else {
            FillSampler sampler(px, px.t.threshold);
            const int32_t s0 = std::min(count + L.m1, e.acrossLimit - 1);
            for (int32_t j = std::max(0, i - L.Wr + 1); j <= std::min(n - 1, i + L.Wr - 1); ++j) {
                // A deeper neighbour is sampled further in: with F[i] = 5, count is 6, and F[j] =
                // 9 gives a skip of 3, so reading starts at depth 9 + L.m1 when acrossLimit leaves
                // room.
                const int32_t skip = std::max(0, F[j] - count);
                if (skip > L.Sd) continue;
                for (int32_t d = s0 + skip; d <= s0 + L.Sd && d < e.acrossLimit; ++d) sampler.add(px.at(j, d));
            }
            found = sampler.clusterColour(colour);
            const bool padded = e.border && e.border[i] > 0;
            if (!found && (i == 0 || padded)) found = sampler.darkColour(colour);
            // Last resort for gray: the brightest fill among up to L.Wp previous positions,
            // accepted only at or above the threshold so that a dark fallback is not spread along
            // the edge.
            if (!found && px.gray() && i > 0 && F[i - 1] > 0) {
                int32_t carried = 0;
                for (int32_t j = i - std::min(i, L.Wp); j < i; ++j)
                    carried = std::max(carried, filled[j] ? fillColour[3 * int64_t(j)] : 0);
                found = carried >= px.t.threshold;
                colour[0] = carried;
            }
        }
        if (!found) continue;
        for (int32_t d = 0; d < count; ++d) {
            uint8_t* pixel = px.at(i, d);
            // One offset from -6 to 6 serves all channels of a pixel, which shifts brightness and
            // not hue; the plain colour is what gets stored for the carry.
            const int32_t r = noise ? cdcRand() % 13 - 6 : 0;
            for (int c = 0; c < channels; ++c) px.channel(pixel, c) = uint8_t(std::clamp(colour[c] + r, 0, 255));
        }
        filled[i] = 1;
        std::copy(colour, colour + 3, fillColour + 3 * int64_t(i));
    }
    return kCdcOk;
}
