// The background writers: bgpColorSnap moves background pixels close to a detected
// colour onto its replacement colour; bgpRemoveAllRegion paints the whole background.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagelib/colour/bgp_regions.h"
#include "imagelib/colour/bgp_tables.h"

namespace {

// Rewrites the background of a page while foreground pixels, where the mask is 0, are copied from
// the source. bgpColorSnap walks the page at full resolution, looks up each pixel in a work image,
// mask and label plane of other resolutions, and asks Matcher for a table colour; MatchCache saves
// repeated questions. Table positions start at 1, so 0 stands for no match. bgpRemoveAllRegion
// needs no matching and paints one colour.
bool PageOk(const BgpImage& s)
{
    return s.data && (s.channels == 1 || s.channels == 3 || s.channels == 4) && uint32_t(s.sequence) <= 5 &&
           s.height >= 1 && s.width >= 1 && s.bytesPerLine >= 1;
}

bool PlaneOk(const BgpPlane& p) { return p.data && p.width >= 1 && p.height >= 1 && p.bytesPerLine >= 1 && p.res >= 1; }

struct Lcc {
    int32_t l, c1, c2, ratio, rd, c1s, c2s;
};

// Adds measures of colourfulness to the LCC values. The spreads are percentages of the distance
// from the neutral 128, and the ratio is 100 for a gray. RGB (200, 100, 50) gives l 116, c1 203,
// c2 115, ratio 176, rd 76 and spreads 58 and 11.
Lcc Describe(int32_t r, int32_t g, int32_t b)
{
    Lcc v{};
    bgpRGBToLCC(r, g, b, &v.l, &v.c1, &v.c2);
    // c2 can be 0, as for RGB (255, 0, 255), so the division needs this guard.
    v.ratio = v.c2 == 0 ? 9999 : v.c1 * 100 / v.c2;
    v.rd = std::abs(100 - v.ratio);
    const auto spread = [](int32_t c) { return c < 128 ? 100 - ((c * 100) >> 7) : ((c * 100) >> 7) - 100; };
    v.c1s = spread(v.c1), v.c2s = spread(v.c2);
    return v;
}

// The low end belongs to the range and the high end does not: 100 to 120 widened by 4 accepts 96
// to 123.
bool Within(int32_t v, int32_t lo, int32_t hiExclusive, int32_t widen) { return v >= lo - widen && v < hiExclusive + widen; }

class Matcher {
public:
    Matcher(int32_t count, const BGPColorInfo* t, const BgpSnapSettings& s) : n_(count), t_(t), s_(s)
    {
        // A higher background level narrows the ratio tolerance. A base of 10 and a level of 5
        // give 10 + 12 / 3 = 14.
        tolL_ = std::max(0, s.ratioBase + (17 - s.backgroundLevel) / 3);
    }

    // Table position of a label's colour, or 0.
    int32_t Labelled(int32_t label) const
    {
        // The label is compared with lIndex because positions shift when entries are dropped from
        // the table.
        if (label < 1 || label > 127) return 0;
        for (int32_t k = 1; k <= n_; ++k)
            if (t_[k].lIndex == label) return k;
        return 0;
    }

    // Picks the colour nearest in lightness, then accepts it only if the value lies in that
    // colour's widened range.
    int32_t Gray(int32_t v, int32_t label, const int32_t* zone) const
    {
        int32_t best = Labelled(label);
        // Multiplying by 52429 and shifting by 16 is a factor of 0.8. With a base of 20 another
        // colour must come closer than 16 to displace the labelled one, while an unlabelled pixel
        // starts at 20.
        int32_t limit = best ? (s_.distanceBase * 52429) >> 16 : s_.distanceBase;
        for (int32_t k = 1; k <= n_; ++k) {
            const int32_t d = std::abs(v - t_[k].LCC[0]);
            if (d < limit) best = k, limit = d;
        }
        return best && Within(v, t_[best].lLCCRangeL[0], t_[best].lLCCRangeH[0], zone[0]) ? best : 0;
    }

    // Sorts the pixel into a kind, lets the table entries compete under rules that depend on both
    // kinds, and checks the winner against its own ranges at the end.
    int32_t Colour(const Lcc& px, int32_t label, const int32_t* zone) const
    {
        static constexpr int32_t kNone[3] = {0, 0, 0};
        const int32_t t = (s_.chromaLimit + s_.neutralLimit) / 2, nl = s_.neutralLimit;
        // Kind 1 is coloured, 2 neutral and 0 in between. With limits 12 and 4, t is 8: spreads 3
        // and 2 with rd 1 give 2, spreads 6 and 5 with rd 1 give 0, and spreads 20 and 15 with rd
        // 30 give 1.
        int32_t kind = 1;
        if (((px.c1s < t && px.c2s < t) || px.rd < t) && (px.c1s < s_.chromaLimit || px.c2s < s_.chromaLimit))
            kind = px.c1s <= nl && px.c2s <= nl && px.rd <= nl ? 2 : 0;
        const int32_t base = s_.distanceBase + s_.tol.margin[1] + s_.tol.margin[2];
        int32_t best = Labelled(label);
        int32_t limit = best ? (base * 52429) >> 16 : base;
        // The labelled case is 0.8 * (tolL_ + 4) in fixed point, as 209716 is 3.2 * 65536. For a
        // tolL_ of 14 that makes 14 against 18.
        int32_t tolR = best ? (tolL_ * 52429 + 209716) >> 16 : tolL_ + 4;
        const int32_t* w = zone;
        bool found = false;
        for (int32_t k = 1; k <= n_; ++k) {
            const BGPColorInfo& c = t_[k];
            const int32_t dist = std::abs(px.l - c.LCC[0]) + std::abs(px.c1 - c.LCC[1]) + std::abs(px.c2 - c.LCC[2]);
            const int32_t rdiff = std::abs(px.ratio - c.lC1C2Ratio);
            const int32_t f = c.lFeatureType;
            // Two coloured partners must agree in both chroma channels without widening. The added
            // slack lets a later entry win although it is slightly farther away, while limit keeps
            // the smallest distance.
            if (f == 1 && kind == 1) {
                if (rdiff <= tolL_ && Within(px.c1, c.lLCCRangeL[1], c.lLCCRangeH[1], 0) &&
                    Within(px.c2, c.lLCCRangeL[2], c.lLCCRangeH[2], 0) && dist < limit + s_.tol.inner[1])
                    best = k, limit = std::min(limit, dist), w = zone, found = true, tolR = std::min(tolR, rdiff);
            } else if (f == 2 && kind == 2) {
                // Two neutrals are compared by distance and lightness range; the ratio is left to
                // the final check.
                if (dist < limit + zone[0] && Within(px.l, c.lLCCRangeL[0], c.lLCCRangeH[0], zone[0]))
                    best = k, limit = std::min(limit, dist), w = s_.tol.margin, found = true,
                    tolR = std::min(tolR, rdiff);
            } else if (!found) {
                // Mixed kinds are tried only until a pair of like kind has been found, and such a
                // pair can still replace an earlier mixed choice.
                if (kind == 0 && f == 0 && dist < limit && rdiff <= tolL_) {
                    best = k, limit = dist, w = zone, tolR = std::min(tolR, rdiff);
                } else if (dist < s_.tol.inner[0] + limit && (!label || kind == 0 || f == 0)) {
                    // A neutral paired with an in-between colour must match closely in ratio, and
                    // kNone then allows no widening of the ranges.
                    if (kind + f == 2 && rdiff <= nl)
                        best = k, limit = std::min(limit, dist), w = kNone, tolR = std::min(tolR, rdiff);
                    else if ((kind == 1 || kind == f) && rdiff <= tolR)
                        best = k, tolR = rdiff, limit = std::min(limit, dist), w = kind == f ? zone : kNone;
                }
            }
        }
        if (!best) return 0;
        // The winner, even a labelled colour that nothing displaced, must hold all three values
        // within its ranges and agree in ratio.
        const BGPColorInfo& c = t_[best];
        const int32_t v[3] = {px.l, px.c1, px.c2};
        for (int k = 0; k < 3; ++k)
            if (!Within(v[k], c.lLCCRangeL[k], c.lLCCRangeH[k], w[k])) return 0;
        return std::abs(px.ratio - c.lC1C2Ratio) <= tolL_ ? best : 0;
    }

private:
    int32_t n_;
    const BGPColorInfo* t_;
    const BgpSnapSettings& s_;
    int32_t tolL_ = 0;
};

// memcpy of a size the compiler sees: one move per pixel instead of a call.
inline void CopyPixel(uint8_t* to, const uint8_t* from, int32_t bytes)
{
    if (bytes == 3)
        std::memcpy(to, from, 3);
    else if (bytes == 4)
        std::memcpy(to, from, 4);
    else
        *to = *from;
}

// The matcher's answers for recent work pixels: neighbouring background pixels mostly
// repeat a handful of colours, and the answer depends on the colour, label and zone only.
class MatchCache {
public:
    MatchCache() : slots_(kSlots) {}
    template <typename Match>
    int32_t Find(uint64_t key, Match match)
    {
        // The top 12 bits of the product choose one of 4096 slots. A different key in the same
        // slot simply replaces the old answer, which costs time but never gives a wrong result.
        Slot& slot = slots_[size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits))];
        if (slot.key != key) slot = {key, match()};
        return slot.result;
    }

private:
    static constexpr int kBits = 12;
    static constexpr size_t kSlots = size_t(1) << kBits;
    struct Slot {
        // Real keys use 33 bits at most, so all ones marks an empty slot.
        uint64_t key = ~uint64_t(0);
        int32_t result = 0;
    };
    std::vector<Slot> slots_;
};

// Gray pages take R alone. With four channels the remaining byte is left as it was.
void PutColour(uint8_t* px, const int32_t* pos, int32_t channels, const BGPColorInfo& c)
{
    if (channels == 1) {
        px[0] = uint8_t(c.R);
        return;
    }
    px[pos[0]] = uint8_t(c.R), px[pos[1]] = uint8_t(c.G), px[pos[2]] = uint8_t(c.B);
}

}  // namespace

// Both chroma values stay within 0 to 255, and a gray gives 128 for each. Pure red gives l 85, c1
// 127 + 128 = 255 and c2 -64 + 128 = 64.
void bgpRGBToLCC(int32_t r, int32_t g, int32_t b, int32_t* l, int32_t* c1, int32_t* c2)
{
    *l = (r + g + b) / 3;
    *c1 = ((r - b) >> 1) + 128;
    *c2 = ((2 * g - r - b) >> 2) + 128;
}

// Background pixels without a match are not written, so dst must already hold what should appear
// there.
int32_t bgpColorSnap(int32_t count, const BGPColorInfo* table, const BgpImage& src, uint8_t* dst, int32_t dstStride,
                     const BgpImage& work, const BgpPlane& mask, const BgpPlane& reduced, const BgpSnapSettings& s)
{
    BGP_LOG(0x80000004, "In\n");
    // An empty table succeeds before the checks and leaves dst untouched, foreground included.
    if (count < 1) return kBgpSuccess;
    if (!PageOk(src) || !dst || !table || dstStride < 1 || (work.channels != 1 && work.channels != 3) ||
        uint32_t(work.sequence) > 1 || !work.data || work.width < 1 || work.height < 1 || work.bytesPerLine < 1 ||
        work.xRes < 1 || !PlaneOk(reduced) || !PlaneOk(mask)) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    const int32_t w = src.width, h = src.height, ch = src.channels, px = ch;
    // These tables map a page column or row to the matching one in each plane, so the loops need
    // no scaling arithmetic.
    BgpTable workCols, workRows, maskCols, maskRows, redCols, redRows;
    int32_t rc = workCols.Build(src.xRes, work.xRes, w, work.width);
    if (rc == kBgpSuccess) rc = workRows.Build(src.yRes, work.xRes, h, work.height);
    if (rc == kBgpSuccess) rc = maskCols.Build(src.xRes, mask.res, w, mask.width);
    if (rc == kBgpSuccess) rc = maskRows.Build(src.yRes, mask.res, h, mask.height);
    if (rc == kBgpSuccess) rc = redCols.Build(src.xRes, reduced.res, w, reduced.width);
    if (rc == kBgpSuccess) rc = redRows.Build(src.yRes, reduced.res, h, reduced.height);
    if (rc != kBgpSuccess) return rc;
    int32_t pos[4] = {0, 1, 2, 0};
    bgpGetRGBChannelSequence(ch, src.sequence, pos);
    // The margin is a fixed physical width: 200 dpi and a factor of 0.25 give 50 pixels.
    const int32_t marginX = int32_t(src.xRes * s.snapFactor + 0.5f), marginY = int32_t(src.yRes * s.snapFactor + 0.5f);
    const Matcher match(count, table, s);
    // The key does not cover the table or the settings, so the cache must not outlive this call.
    MatchCache cache;
    std::vector<uint8_t> snapped(size_t(w), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = src.data + int64_t(y) * src.bytesPerLine;
        uint8_t* out = dst + int64_t(y) * dstStride;
        const uint8_t* m = mask.data + int64_t(maskRows[y]) * mask.bytesPerLine;
        // Rows that fall on the same work row reuse the line above instead of matching again. The
        // mask is still read for each row because its resolution may differ, and snapped tells
        // which columns took a colour.
        if (y > 0 && workRows[y] == workRows[y - 1]) {
            const uint8_t* above = out - dstStride;
            for (int32_t x = 0; x < w; ++x) {
                if (m[maskCols[x]] == 0)
                    CopyPixel(out + int64_t(x) * px, in + int64_t(x) * px, px);
                else if (snapped[size_t(x)])
                    CopyPixel(out + int64_t(x) * px, above + int64_t(x) * px, px);
            }
            continue;
        }
        std::fill(snapped.begin(), snapped.end(), 0);
        const uint8_t* wrow = work.data + int64_t(workRows[y]) * work.bytesPerLine;
        const uint8_t* red = reduced.data + int64_t(redRows[y]) * reduced.bytesPerLine;
        const bool marginRow = y < marginY || y >= h - marginY;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* o = out + int64_t(x) * px;
            if (m[maskCols[x]] == 0) {
                CopyPixel(o, in + int64_t(x) * px, px);
                continue;
            }
            // The same work pixel as on the left gives the same answer, so the finished pixel is
            // copied, or dst is left alone if the left one was not replaced.
            if (x > 0 && workCols[x] == workCols[x - 1]) {
                if (snapped[size_t(x - 1)]) snapped[size_t(x)] = 1, CopyPixel(o, o - px, px);
                continue;
            }
            const bool margin = marginRow || x < marginX || x >= w - marginX;
            const int32_t* zone = margin ? s.tol.margin : s.tol.inner;
            const uint8_t* wp = wrow + int64_t(workCols[x]) * work.channels;
            const int32_t label = red[redCols[x]];
            const uint64_t colour = work.channels == 1 ? wp[0] : wp[0] | uint32_t(wp[1]) << 8 | uint32_t(wp[2]) << 16;
            // The colour fills bits 0 to 23, the label 24 to 31 and the margin flag bit 32, which
            // stands for the zone. Whatever else the matcher comes to depend on must be added
            // here.
            const uint64_t key = colour | uint64_t(label) << 24 | uint64_t(margin) << 32;
            const int32_t k = cache.Find(key, [&] {
                return work.channels == 1 ? match.Gray(wp[0], label, zone)
                                          : match.Colour(Describe(wp[0], wp[1], wp[2]), label, zone);
            });
            if (!k) continue;
            snapped[size_t(x)] = 1;
            PutColour(o, pos, ch, table[k]);
        }
    }
    BGP_LOG(0x80000004, "MSGOut: %d\n", kBgpSuccess);
    return kBgpSuccess;
}

// Paints everything first and then puts the foreground back from src, so src and dst must be
// separate buffers.
int32_t bgpRemoveAllRegion(const int32_t* colour, const BgpImage& src, uint8_t* dst, int32_t dstStride,
                           const BgpPlane& mask)
{
    BGP_LOG(0x80000004, "In\n");
    if (!colour || !PageOk(src) || !dst || dstStride < 1 || !PlaneOk(mask)) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    const int32_t w = src.width, h = src.height, ch = src.channels;
    BgpTable cols, rows;
    int32_t rc = cols.Build(src.xRes, mask.res, w, mask.width);
    if (rc == kBgpSuccess) rc = rows.Build(src.yRes, mask.res, h, mask.height);
    if (rc != kBgpSuccess) return rc;
    int32_t pos[4] = {0, 1, 2, 0};
    bgpGetRGBChannelSequence(ch, src.sequence, pos);
    BGPColorInfo c{};
    c.R = colour[0], c.G = colour[1], c.B = colour[2];
    for (int32_t x = 0; x < w; ++x) PutColour(dst + int64_t(x) * ch, pos, ch, c);
    // Row 0 serves as the pattern for the others. Only the pixel bytes are copied, so padding at
    // the row ends is not touched.
    for (int32_t y = 1; y < h; ++y) std::memcpy(dst + int64_t(y) * dstStride, dst, size_t(w) * ch);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* m = mask.data + int64_t(rows[y]) * mask.bytesPerLine;
        const uint8_t* in = src.data + int64_t(y) * src.bytesPerLine;
        uint8_t* out = dst + int64_t(y) * dstStride;
        for (int32_t x = 0; x < w; ++x)
            if (m[cols[x]] == 0) std::memcpy(out + int64_t(x) * ch, in + int64_t(x) * ch, size_t(ch));
    }
    return kBgpSuccess;
}
