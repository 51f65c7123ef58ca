// Segment nodes and their edge and thickness tests.
#include "imagelib/toolkit/form_line_segments.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/toolkit/form_line_band_runs.h"
#include "imagelib/toolkit/geometry_helpers.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Hands out nodes from a chain of fixed-size chunks and, for line-class segments, measures how
// line-like the segment is. flrAddSegmentNode is the entry: it checks the range, takes a node,
// fills it and then runs the edge-angle, straightness and evenness tests, whose results land in
// the node's fields and flag bits. The tests read the store's run arrays by position relative to
// iFirstPos, so those arrays and the position classes must be filled before a measured node is
// added. A store is initialised once and can then be reset for reuse, which keeps its chunks. The
// straight-line tests skip two offsets at each end of a segment and fit at most 24 points at a
// time.
constexpr int32_t kWindowPoints = 24;
constexpr int32_t kPassScore = 79;  // a score must exceed this

// One fit slot: a failed fit (under two points) keeps the previous values.
struct FitSlot {
    double a = 0, b = 0, c = 0;
    int32_t score = 0;
    void Fit(const ZRPoint* pts, int32_t n)
    {
        double na, nb, nc;
        int64_t quality;
        if (n < 2 || zrFitLine(pts, n, &na, &nb, &nc, 2, &quality) != ZR_SUCCESS) return;
        a = na, b = nb, c = nc;
        score = int32_t(quality);
    }
    int32_t Millidegrees() const
    {
        double deg = 0;
        zrAtanDegrees(&deg, a, b);
        return int32_t(1000.0 * deg);
    }
};

// Window layout of a segment of n >= 28 offsets.
struct Windows {
    // For n = 100, e is 4, which gives four windows starting at offsets 2, 3, 4 and 5, each
    // stepping by 4. The last one ends at 5 + 23 * 4 = 97, which is n - 3. A start never exceeds e
    // + 1, so the windows stay inside the segment. Below 28, e would be 0 and the callers'
    // division by it would fail.
    int32_t e, count, step;
    explicit Windows(int32_t n) : e((n - 4) / 24)
    {
        count = e <= 3 ? e : 4;
        step = e <= 3 ? 1 : e / 4;
    }
};

// The two along-links describe the chunk layout rather than the segment, so they survive the wipe
// and a reset need not link the nodes again.
void ClearNode(FLRSegmentNode* node)
{
    FLRSegmentNode* next = node->pNextAlong;
    FLRSegmentNode* prev = node->pPrevAlong;
    std::memset(node, 0, sizeof(*node));
    node->pNextAlong = next;
    node->pPrevAlong = prev;
}

// The next free node, chaining a chunk when the current one is full.
FLRSegmentNode* TakeNode(FLRSegmentStore* store, ZRResult* rc)
{
    // The node is returned without being counted; the caller raises iUsed once the node is filled.
    // A following chunk kept from before a reset is reused before a new one is allocated, and when
    // allocation fails the store still points at its full chunk.
    FLRNodeChunk* chunk = store->pCurrentChunk;
    if (chunk->iUsed < kFlrNodesPerChunk) return &chunk->nodes[chunk->iUsed];
    if (chunk->next) {
        store->pCurrentChunk = chunk->next;
        store->pCurrentChunk->iUsed = 0;
        return &store->pCurrentChunk->nodes[0];
    }
    auto* added = static_cast<FLRNodeChunk*>(
        ZR_ALLOC(kFlrPool, nullptr, sizeof(FLRNodeChunk), kZrZeroFill, store->pOwnerTag));
    if (!added) {
        *rc = ZR_ERR_NOMEM;
        return nullptr;
    }
    flrLinkNodeChunk(added->nodes, kFlrNodesPerChunk);
    chunk->next = added;
    // Bridges the two chunks in both directions so that a walk along pNextAlong crosses the
    // boundary. It must follow flrLinkNodeChunk, which sets the outer links to null.
    chunk->nodes[kFlrNodesPerChunk - 1].pNextAlong = &added->nodes[0];
    added->nodes[0].pPrevAlong = &chunk->nodes[kFlrNodesPerChunk - 1];
    store->pCurrentChunk = added;
    return &added->nodes[0];
}

}  // namespace

void flrInitSegmentStore(FLRSegmentStore* store, ZROwnerTag tag, uint32_t kind)
{
    // This also wipes the chunk chain, so a store that has already grown must be emptied with
    // flrResetSegmentStore instead.
    std::memset(store, 0, sizeof(*store));
    flrSetSegmentStoreOwner(store, tag, kind);
    flrLinkNodeChunk(store->sFirstChunk.nodes, kFlrNodesPerChunk);
    store->pCurrentChunk = &store->sFirstChunk;
}

void flrResetSegmentStore(FLRSegmentStore* store)
{
    store->pCursor = store->pLineHead = nullptr;
    store->pThickHead = store->pThickTail = nullptr;
    store->pOverThickHead = store->pOverThickTail = nullptr;
    store->pCurrentChunk = &store->sFirstChunk;
    // Walks the whole chain, not just the chunks in use, and frees nothing.
    for (FLRNodeChunk* c = &store->sFirstChunk; c; c = c->next) {
        for (FLRSegmentNode& node : c->nodes) ClearNode(&node);
        c->iUsed = 0;
    }
}

ZRResult flrLinkNodeChunk(FLRSegmentNode* first, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        first[i].pPrevAlong = i > 0 ? &first[i - 1] : nullptr;
        first[i].pNextAlong = i + 1 < n ? &first[i + 1] : nullptr;
    }
    return ZR_SUCCESS;
}

int flrCompareIntDesc(const void* a, const void* b)
{
    return *static_cast<const int32_t*>(b) - *static_cast<const int32_t*>(a);
}

int flrCompareIntDescB(const void* a, const void* b) { return flrCompareIntDesc(a, b); }

ZRResult flrAddSegmentNode(const ZRImage* image, FLRSegmentStore* store, const FLRParam* param,
                           int32_t first, int32_t last, uint8_t byClass, int32_t axis)
{
    if ((byClass & 0xfc) == 0) return ZR_ERR_PARAM;
    const bool lineClass = byClass == 0x04 || byClass == 0x08 || byClass == 0x20;
    // In pass 2 every accepted class needs the runs, because the both-ends test below applies to
    // all of them. In other passes, classes such as 0x10 only get their range stored, and their
    // positions are not checked against the store.
    const bool measured = lineClass || store->wPass == 2;
    // The tests read the runs of the segment's positions: they must be in the store.
    if (measured && (first > last || first < store->iFirstPos ||
                     last - store->iFirstPos >= store->iNumOfPositions))
        return ZR_ERR_PARAM;
    ZRResult rc = ZR_SUCCESS;
    FLRSegmentNode* node = TakeNode(store, &rc);
    if (!node) return rc;
    node->iInUse = 1;
    node->iStart = first;
    node->iEnd = last;
    node->byClass = byClass;
    node->wFlags = 0;
    // The angle and thickness calls below take the segment from the node, so its start and length
    // must be set before them.
    node->iLength = last - first + 1;
    ++store->pCurrentChunk->iUsed;
    if (!measured) return ZR_SUCCESS;
    // Positions are absolute while the arrays begin at iFirstPos: with iFirstPos 100 and first
    // 130, the runs start at entry 30.
    const int32_t* runFirst = store->piRunFirst + (first - store->iFirstPos);
    const int32_t* runLast = flrRunLast(store) + (first - store->iFirstPos);
    if (lineClass) {
        flrNodeEdgeAngles(store, node);
        flrSegmentThickness(store, node);
        if (flrStraightEdgesTest(image->usXResolution, runFirst, runLast, node->iLength) == 1)
            node->wFlags |= 0x0001;
        if (flrEvenThicknessTest(image->usXResolution, store->iAngle, runFirst, runLast, node->iLength) == 1)
            node->wFlags |= 0x0002;
    }
    if (store->wPass == 2 &&
        flrSegmentTouchesBothEnds(image, store, param, first, last, runFirst, runLast, node->iLength, 96,
                                  axis) == 1)
        node->wFlags |= 0x0010;
    return ZR_SUCCESS;
}

ZRResult flrNodeEdgeAngles(const FLRSegmentStore* store, FLRSegmentNode* node)
{
    const int32_t n = node->iLength;
    if (n <= 7) {
        node->iAngleFirst = node->iAngleLast = kFlrAngleUnmeasured;
        node->iStraightFirst = node->iStraightLast = 0;
        return ZR_SUCCESS;
    }
    const int32_t base = node->iStart - store->iFirstPos;
    const uint8_t* classes = store->pbyPositionClass + base;
    const int32_t* edges[2] = {store->piRunFirst + base, flrRunLast(store) + base};
    int32_t* angle[2] = {&node->iAngleFirst, &node->iAngleLast};
    int32_t* straight[2] = {&node->iStraightFirst, &node->iStraightLast};
    // The slots outlive the loop over the two edges. When a window of the last-edge pass has fewer
    // than two usable points, its slot still holds the result of the same window on the first
    // edge.
    FitSlot slots[4];
    ZRPoint pts[kWindowPoints > 64 ? kWindowPoints : 64];
    for (int side = 0; side < 2; ++side) {
        const int32_t* v = edges[side];
        auto take = [&](int32_t offset, int32_t* m) {
            // Positions without any of the class bits 0x3c are left out of the fit, so a window
            // may yield fewer points than it samples.
            if (classes[offset] & 0x3c) pts[(*m)++] = {offset, v[offset]};
        };
        if (n < 28) {
            // At most 24 offsets (2..n - 3), inside the point array.
            int32_t m = 0;
            for (int32_t k = 2; k <= n - 3; ++k) take(k, &m);
            slots[0].Fit(pts, m);
            *angle[side] = slots[0].Millidegrees();
            *straight[side] = slots[0].score;
            continue;
        }
        const Windows w(n);
        const int32_t c = (n - 4) / w.e;
        for (int32_t j = 0; j < w.count; ++j) {
            const int32_t s = 2 + j * w.step;
            int32_t m = 0;
            // Spreads 24 samples evenly over the c steps of the window, with 11 / 23 rounding to
            // the nearest step. For n = 40, e is 1 and c is 36, so the offsets run from 2 to 37
            // instead of stopping at 25. Since c is at least 24, no offset is taken twice.
            for (int32_t i = 0; i < kWindowPoints; ++i) take(s + w.e * ((11 + i * (c - 1)) / 23), &m);
            slots[j].Fit(pts, m);
        }
        int32_t chosen = 0;
        // With exactly two windows the second is used whatever its score; only three or more
        // compete by score.
        if (w.count == 2) chosen = 1;
        for (int32_t j = 1; w.count >= 3 && j < w.count; ++j)
            if (slots[j].score > slots[chosen].score) chosen = j;  // ties keep the earlier window
        *angle[side] = slots[chosen].Millidegrees();
        *straight[side] = slots[chosen].score;
    }
    return ZR_SUCCESS;
}

int32_t flrStraightEdgesTest(uint16_t dpi, const int32_t* runFirst, const int32_t* runLast, int32_t n)
{
    // The minimum length is 2 mm in pixels, for example 23 at 300 dpi. The separate limit of 4
    // matters at low resolutions, where 2 mm is less than the four offsets trimmed from the ends.
    if (n < int32_t(2 * dpi / 25.4) || n <= 4) return 0;
    ZRPoint pts[kWindowPoints];
    for (const int32_t* v : {runFirst, runLast}) {
        if (n < 28) {
            FitSlot slot;
            int32_t m = 0;
            for (int32_t k = 2; k <= n - 3; ++k) pts[m++] = {k, v[k]};
            slot.Fit(pts, m);
            if (slot.score <= kPassScore) return 0;
            continue;
        }
        const Windows w(n);
        int32_t sum = 0;
        for (int32_t j = 0; j < w.count; ++j) {
            const int32_t s = 2 + j * w.step;
            for (int32_t i = 0; i < kWindowPoints; ++i) pts[i] = {s + i * w.e, v[s + i * w.e]};
            // A fresh slot starts at score 0, so a failed fit rejects the segment instead of
            // inheriting an earlier score.
            FitSlot slot;
            slot.Fit(pts, kWindowPoints);
            if (slot.score <= kPassScore) return 0;
            sum += slot.score;
        }
        // Each window may be as low as 80, but their average must reach 85: scores 80, 84 and 91
        // add up to 255 and just pass for three windows. Segments under 28 offsets have no such
        // second limit.
        if (sum < 85 * w.count) return 0;
    }
    return 1;
}

int32_t flrEvenThicknessTest(uint16_t, int32_t a, const int32_t* runFirst, const int32_t* runLast, int32_t n)
{
    if (n <= 0) return 0;
    struct Bin {
        int32_t count, thickness;
    } bins[kFlrHistBins];
    for (int32_t t = 0; t < kFlrHistBins; ++t) bins[t] = {0, t};
    int32_t repeats = 0, largest = 0, prev = -1;
    for (int32_t i = 0; i < n; ++i) {
        // Thickness counts both end pixels; out-of-range values are gathered in the first or last
        // bin.
        const int32_t t = std::clamp(runLast[i] - runFirst[i] + 1, 0, kFlrHistBins - 1);
        ++bins[t].count;
        largest = std::max(largest, t);
        if (i > 0 && t == prev) ++repeats;
        prev = t;
    }
    // Angles are in thousandths of a degree, so this means within 10 degrees of either axis.
    // There, half of the positions must repeat the previous thickness to count as regular;
    // elsewhere a quarter is enough.
    const bool nearAxis = a < 10000 || a > 170000 || (a >= 80001 && a <= 99999);
    const bool regular = nearAxis ? 2 * repeats >= n : 4 * repeats >= n;
    // Highest count first; equal counts keep the thinner bin first.
    std::stable_sort(bins, bins + largest + 1, [](const Bin& x, const Bin& y) { return x.count > y.count; });
    const int32_t peak = bins[0].thickness;
    int32_t s = 0;
    for (int32_t k = 0; k <= largest; ++k)
        if (std::abs(bins[k].thickness - peak) <= 4) s += bins[k].count;
    // Regular runs need 80 % of positions within 4 of the peak thickness, others 90 %. Near an
    // axis, thicknesses 3 3 3 4 4 9 3 3 3 3 have 6 repeats in 10 and are regular; the peak is 3,
    // nine positions are close to it, and 45 >= 40 passes.
    return regular ? (5 * s >= 4 * n ? 1 : 0) : (10 * s >= 9 * n ? 1 : 0);
}
