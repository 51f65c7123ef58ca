/*
 * Reduces a thumbnail to a map of threshold levels and cleans up such maps. BackgroundSeparation
 * lets grayPlane put gray values into p2 wherever no background mark is kept, then turns that gray
 * row by row into a level, white or background in p1, using the table levelTable derives from A
 * and B. FlatMapPass smooths a level map by neighbour patterns, and MarkEdgeNeighbours tags flat
 * cells of a class map that touch an edge. Both take their patterns from the unchanged input and
 * copy a scratch map back at the end.
 */
#include "imagelib/threshold/orvel2_flat_map.h"

#include "imagelib/threshold/engine_state.h"
#include "imagelib/threshold/orvel2_gradient.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace orvel2 {
namespace {

// Entries after the first level above 127 are not copied from the lists, except v[8] and v[9],
// which come from B in any case. K ends as the index of the last level in use.
struct LevelTable {
    int32_t a[10] = {}, v[10] = {};
    int K = 10;
};

LevelTable levelTable(const LevelList& A, const LevelList& B, uint8_t absBlack, int d)
{
    LevelTable t;
    for (int k = 0; k < 10; ++k) {
        t.a[k] = A[k];
        t.v[k] = B[k];
        if (B[k] > 127) {
            t.K = k;
            break;
        }
    }
    t.v[8] = B[8];
    t.v[9] = B[9];
    if (t.v[0] < 16)
        t.v[0] = 15;
    if (t.K == 0 && t.v[0] > 127) {
        t.v[0] = t.a[0] < 64 ? 127 : absBlack;
    } else if (t.K > 0 && t.a[0] <= 128) {
        int j = 1;
        while (j < t.K && t.a[j] <= 128)
            ++j;
        // Inserts a middle level before a wide jump: with A = 20, 180, B = 60, 200 and d 10, j is
        // 1, v becomes 60, 106, 200 and K ends at 1 instead of 0. j reaches 10 if no level exceeds
        // 127, hence the bound.
        if (j <= 9 && t.v[j] < 256 && t.v[j - 1] < 96 && t.a[j] > 163) {
            t.v[std::min(j + 1, 9)] = t.v[j];
            t.v[j] = 116 - d;
            ++t.K;
        }
    }
    // K indexes v[]: a list without a level above 127 stops at its last entry, even
    // after the inserted level pushed it one further.
    t.K = std::clamp(t.K - 1, 0, 9);
    return t;
}

void grayPlane(uint8_t* p2, const uint8_t* thumbnail, const Geometry& g, uint64_t fw, uint64_t fh)
{
    for (uint64_t y = 0; y < fh; ++y)
        for (uint64_t x = 0; x < fw; ++x) {
            uint8_t& cell = p2[y * fw + x];
            if (cell == kFlatBackground) {
                if (y == 0 || y + 1 == fh)
                    continue;
                // An inner mark needs two marked neighbours to survive. The scan works in place,
                // so a mark dropped earlier no longer counts for later cells.
                int marked = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int64_t nx = int64_t(x) + dx;
                        if ((dx || dy) && nx >= 0 && nx < int64_t(fw) && p2[(y + dy) * fw + nx] == kFlatBackground)
                            ++marked;
                    }
                if (marked >= 2)
                    continue;
            }
            const uint8_t* t = thumbnail + (g.m + 2 * y) * g.TW + g.m + 2 * x;
            // The darker cell of each pair counts: 50, 60 over 90, 70 gives (50 + 70) / 2 = 60. A
            // gray equal to the marker moves to 0x81 so it is not taken for background.
            const int v = (std::min(t[0], t[1]) + std::min(t[g.TW], t[g.TW + 1])) / 2;
            cell = static_cast<uint8_t>(v == kFlatBackground ? 0x81 : v);
        }
}

}  // namespace

void BackgroundSeparation(uint8_t* p2, uint8_t* p1, const uint8_t* thumbnail, const Geometry& g,
                          const LevelList& A, const LevelList& B, uint8_t absBlack, uint8_t background)
{
    const orvel::EngineState& st = orvel::engineState();
    const uint64_t fw = g.pixel / (2 * g.r), fh = g.line / (2 * g.r);
    if (!fw || !fh)
        return;
    std::memcpy(p1, p2, fw * fh);
    grayPlane(p2, thumbnail, g, fw, fh);
    const LevelTable t = levelTable(A, B, absBlack, st.engineDyThreshold);
    const int limit = ((B[9] == 128 || B[9] <= B[8]) && t.a[0] > 14 && t.a[0] <= 128) ? 128 : 255;
    const int bg = background;

    for (uint64_t y = 0; y < fh; ++y) {
        const bool edgeRow = y == 0 || y + 1 == fh;
        const uint8_t* in = p2 + y * fw;
        uint8_t* out = p1 + y * fw;
        // Runs of background from either side, marking the rows next to them.
        auto mark = [&](uint64_t x) {
            out[x] = kFlatBackground;
            const bool last = y + 1 == fh && y != 0;
            if (!last && y + 1 < fh && p2[(y + 1) * fw + x] == kFlatBackground)
                p1[(y + 1) * fw + x] = kFlatBackground;
            if ((last || !edgeRow) && y > 0 && p2[(y - 1) * fw + x] == kFlatBackground)
                p1[(y - 1) * fw + x] = kFlatBackground;
        };
        const int gap = edgeRow ? st.engineBkMargin : 5;
        // Holds for a dark backing only. With t.a[0] 20, bg 90 and gap 5, grays 21 to 84 count as
        // backing.
        auto border = [&](int gv) { return t.a[0] < bg && bg < 128 && t.a[0] < gv && gv + gap < bg; };
        int64_t left = 0, right = int64_t(fw) - 1;
        while (left <= right && in[left] == kFlatBackground)
            mark(uint64_t(left++));
        while (right >= left && in[right] == kFlatBackground)
            mark(uint64_t(right--));
        int64_t from = left, to = right;
        if (left <= right && border(in[left])) {
            out[left] = kFlatBackground;
            from = left + 1;
            if (left + 1 <= right && in[left + 1] > t.a[0] && in[left + 1] < 128) {
                out[left + 1] = kFlatBackground;
                from = left + 2;
            }
        }
        // Comparing with from, not left, keeps the right side off cells the left side has claimed
        // in a short row.
        if (right >= from && border(in[right])) {
            out[right] = kFlatBackground;
            to = right - 1;
            if (right - 1 >= from && in[right - 1] > t.a[0] && in[right - 1] < 128) {
                out[right - 1] = kFlatBackground;
                to = right - 2;
            }
        }
        for (int64_t x = from; x <= to; ++x) {
            const int gv = in[x];
            if (gv == kFlatBackground) {
                out[x] = kFlatBackground;
                continue;
            }
            uint8_t value = kFlatWhite;
            // The first level not below gv that has room wins. With levels 60 and 106 open, gray
            // 50 becomes 60 and 80 becomes 106, while 106 itself stays white because the test
            // against v[K] is strict.
            if (gv < t.v[t.K] && gv < 128)
                for (int k = 0; k <= std::min(t.K, 4); ++k) {
                    const bool room = (k == 0 && limit == 255) || t.a[k + 1] < limit;
                    if (gv <= t.v[k] && room) {
                        value = static_cast<uint8_t>(t.v[k]);
                        break;
                    }
                }
            out[x] = value;
        }
    }
}

// Answers 1 if a white cell with this neighbour pattern turns flat, 0 if it stays; the order of
// the table does not matter.
uint8_t FlatMapPassTable(uint8_t pattern)
{
    static constexpr uint8_t kStay[] = {31,  90,  91,  93,  94,  95,  107, 115, 119, 122, 123, 125,
                                        126, 127, 186, 187, 190, 191, 206, 207, 214, 218, 219, 221,
                                        222, 223, 238, 239, 243, 247, 248, 250, 251, 253, 254, 255};
    return std::find(std::begin(kStay), std::end(kStay), pattern) == std::end(kStay) ? 1 : 0;
}

void FlatMapPass(uint8_t* M, uint8_t* S, uint64_t w, uint64_t h)
{
    if (w < 3 || h < 3)
        return;
    std::memcpy(S, M, w * h);
    // The background frame stops spread from growing into the border, and the final copy gives M
    // the same frame.
    for (uint64_t x = 0; x < w; ++x)
        S[x] = S[(h - 1) * w + x] = kFlatBackground;
    for (uint64_t y = 0; y < h; ++y)
        S[y * w] = S[y * w + w - 1] = kFlatBackground;
    auto nw = [](uint8_t v) { return v != kFlatWhite; };
    for (uint64_t y = 1; y + 1 < h; ++y)
        for (uint64_t x = 1; x + 1 < w; ++x) {
            const uint8_t* m = M + y * w + x;
            uint8_t* s = S + y * w + x;
            const int64_t W = int64_t(w);
            // One bit per non-white neighbour in reading order, upper left in bit 7 to lower right
            // in bit 0; FlatMapPassTable depends on this order.
            const uint8_t p = static_cast<uint8_t>((nw(m[-W - 1]) << 7) | (nw(m[-W]) << 6) | (nw(m[-W + 1]) << 5) |
                                                   (nw(m[-1]) << 4) | (nw(m[1]) << 3) | (nw(m[W - 1]) << 2) |
                                                   (nw(m[W]) << 1) | nw(m[W + 1]));
            // Tests m, not s, so a white cell that an earlier neighbour spread into still turns
            // flat if its pattern passes.
            if (m[0] == kFlatWhite && FlatMapPassTable(p)) {
                s[0] = kFlatFlat;
            } else if (s[0] != kFlatWhite) {
                // Fills white cells beside a diagonal neighbour, which turns corner contact into
                // side contact.
                auto spread = [&](int64_t off) {
                    if (s[off] == kFlatWhite)
                        s[off] = m[0];
                };
                if (nw(m[W + 1]) || nw(m[W - 1]))
                    spread(W);
                if (nw(m[W + 1]))
                    spread(1);
                if (nw(m[W - 1]))
                    spread(-1);
                if (nw(m[-W + 1]))
                    spread(-W);
                if (nw(m[-W - 1])) {
                    spread(-W);
                    if (s[-W] != kFlatWhite)
                        spread(-1);
                }
                if (nw(m[-W + 1]))
                    spread(1);
            }
            // These bits are the row above, left and right; if all are white, the cell turns flat
            // whatever it held.
            if ((p & 0xF8) == 0)
                s[0] = kFlatFlat;
        }
    std::memcpy(M, S, w * h);
}

void MarkEdgeNeighbours(uint8_t* cls, uint8_t* S, uint64_t TW, uint64_t TH)
{
    if (TW < 3 || TH < 3)
        return;
    std::memcpy(S, cls, TW * TH);
    const int64_t W = int64_t(TW);
    // The position fixes the tag, from 128 for an edge on the left down to 1 for the lower right.
    // The first hit wins, so edges above and at the lower right give 32.
    const int64_t order[8] = {-1, 1, -W, W, -W - 1, -W + 1, W - 1, W + 1};
    for (uint64_t y = 1; y + 1 < TH; ++y)
        for (uint64_t x = 1; x + 1 < TW; ++x) {
            const uint8_t* c = cls + y * TW + x;
            if (*c != kClassFlat)
                continue;
            for (int k = 0; k < 8; ++k)
                if (c[order[k]] == kClassWeakEdge || c[order[k]] == kClassStrongEdge) {
                    S[y * TW + x] = static_cast<uint8_t>(128 >> k);
                    break;
                }
        }
    std::memcpy(cls, S, TW * TH);
}

}  // namespace orvel2
