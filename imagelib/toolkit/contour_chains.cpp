// Chains keep their points in plain blocks: a front-growing chain fills its block from the
// end towards the start, a back-growing one from the start; both grow by 200 bytes.
#include "imagelib/toolkit/contour_chains.h"

#include <cstring>
#include <initializer_list>

#include "imagelib/services/allocator.h"

namespace {

// A block starts with 6 ints and one growth adds 50, or 25 points. Sizes are thus even (6, 56,
// 106), and a cursor moving by two meets the end of its block exactly, which the equality tests in
// zrChainAddPoint count on.
constexpr int32_t kFirstPoints = 3;
constexpr int32_t kGrowthBytes = 200;
constexpr int32_t kGrowthInts = kGrowthBytes / int32_t(sizeof(int32_t));
constexpr int32_t kArrayStart = 300;
constexpr int32_t kArrayGrowth = 100;

void RingInsertBefore(ZRContourSet* set, ZRChain* chain, ZRChain* before)
{
    if (!before) {
        chain->pNext = chain->pPrev = chain;
    } else {
        chain->pNext = before;
        chain->pPrev = before->pPrev;
        // before->pPrev is still the old neighbour here, so this must come ahead of the next line.
        before->pPrev->pNext = chain;
        before->pPrev = chain;
    }
    ++set->iOpenChains;
}

void RingRemove(ZRContourSet* set, ZRChain* chain)
{
    chain->pPrev->pNext = chain->pNext;
    chain->pNext->pPrev = chain->pPrev;
    // A NULL pNext marks a chain as no longer open; WalkPartners tests for it.
    chain->pNext = chain->pPrev = nullptr;
    --set->iOpenChains;
}

ZRChain* NewChain(ZRContourSet* set, bool front)
{
    auto* c = static_cast<ZRChain*>(AllocateMemory(nullptr, sizeof(ZRChain), kAllocZeroFill));
    if (!c) return nullptr;
    c->ipBegin = static_cast<int32_t*>(AllocateMemory(nullptr, kFirstPoints * 2 * sizeof(int32_t), kAllocZeroFill));
    if (!c->ipBegin) {
        FreeMemory(c);
        return nullptr;
    }
    c->ipEnd = c->ipBegin + kFirstPoints * 2;
    c->ipCursor = front ? c->ipEnd : c->ipBegin;
    c->iGrowsAtFront = front ? 1 : 0;
    c->pAllNext = set->pAllChains;
    if (set->pAllChains) set->pAllChains->pAllPrev = c;
    set->pAllChains = c;
    ++set->iLiveChains;
    return c;
}

// Leaves the ring alone: the chain must be out of it already, or the whole ring must be given up,
// as zrContourDropChains does.
void FreeChain(ZRContourSet* set, ZRChain* c)
{
    if (c->pAllPrev)
        c->pAllPrev->pAllNext = c->pAllNext;
    else
        set->pAllChains = c->pAllNext;
    if (c->pAllNext) c->pAllNext->pAllPrev = c->pAllPrev;
    --set->iLiveChains;
    FreeMemory(c->ipBegin);
    FreeMemory(c);
}

// The points a chain gives to its contour, the shared last one left out.
void ChainPoints(const ZRChain* c, const int32_t** first, int32_t* ints)
{
    const int32_t* from = c->iGrowsAtFront ? c->ipCursor : c->ipBegin;
    const int32_t* to = c->iGrowsAtFront ? c->ipEnd : c->ipCursor;
    *first = from;
    *ints = to - from >= 2 ? int32_t(to - from) - 2 : 0;
}

ZRResult GrowArray(ZRContourKind* k)
{
    if (k->iCount < k->iCapacity) return ZR_SUCCESS;
    const int32_t capacity = k->iCapacity + kArrayGrowth;
    void* grown = AllocateMemory(k->pArray, uint64_t(capacity) * sizeof(ZRContour), 0);
    if (!grown) return ZR_ERR_NOMEM;
    k->pArray = static_cast<ZRContour*>(grown);
    // zrContourClose frees the old ipX and ipY of a record before it fills it, so new records must
    // start with NULL pointers.
    std::memset(k->pArray + k->iCapacity, 0, size_t(kArrayGrowth) * sizeof(ZRContour));
    k->iCapacity = capacity;
    return ZR_SUCCESS;
}

// The partners from start, at most every live chain (a cycle would otherwise never end);
// closedOnly stops at a chain that is still open.
template <typename Visit>
void WalkPartners(const ZRContourSet* set, ZRChain* start, bool closedOnly, Visit&& visit)
{
    // Taken once, since visit may free chains and lower the count; the partner is read ahead of
    // visit for the same reason.
    int32_t steps = set->iLiveChains;
    for (ZRChain* c = start; c && steps-- > 0 && !(closedOnly && c->pNext);) {
        ZRChain* next = c->pPartner;
        visit(c);
        c = next;
    }
}

}  // namespace

ZRResult zrContourOpenArrays(ZRContourSet* set)
{
    for (ZRContourKind* k : {&set->outer, &set->hole}) {
        k->pArray = static_cast<ZRContour*>(AllocateMemory(nullptr, kArrayStart * sizeof(ZRContour), kAllocZeroFill));
        if (!k->pArray) return ZR_ERR_NOMEM;
        k->iCapacity = kArrayStart;
    }
    return ZR_SUCCESS;
}

ZRResult zrContourOpen(ZRContourSet* set, bool hole, bool afterOpened)
{
    // The pair holds one chain of each direction. The front-growing one gets the link to the
    // back-growing one, which has no partner until a join, and zrContourJoin tells the two apart
    // by that.
    ZRChain* first = NewChain(set, !hole);
    ZRChain* second = first ? NewChain(set, hole) : nullptr;
    if (!second) {
        if (first) FreeChain(set, first);
        return ZR_ERR_NOMEM;
    }
    set->iLabelCounter += 2;
    first->iLabel = second->iLabel = set->iLabelCounter;
    if (hole)
        second->pPartner = first;
    else
        first->pPartner = second;
    // after a 4 the current chain is that pair's second and its first follows it
    ZRChain* before = afterOpened && set->pCurrent ? set->pCurrent->pNext : set->pCurrent;
    // The ring then reads second, first, before. With afterOpened and an earlier pair S, F it
    // becomes S, second, first, F, and S stays current.
    RingInsertBefore(set, first, before);
    RingInsertBefore(set, second, first);
    set->pCurrent = afterOpened ? second->pPrev : second;
    return ZR_SUCCESS;
}

ZRResult zrChainAddPoint(ZRChain* c, int32_t x, int32_t y)
{
    if (c->iGrowsAtFront) {
        if (c->ipCursor == c->ipBegin) {
            // Room is needed at the front, so the points go to the tail of a larger block: going
            // from 6 ints to 56, the old ones land at 50 to 55.
            const int32_t used = int32_t(c->ipEnd - c->ipCursor);
            const int32_t total = int32_t(c->ipEnd - c->ipBegin) + kGrowthInts;
            auto* block = static_cast<int32_t*>(AllocateMemory(nullptr, uint64_t(total) * sizeof(int32_t), 0));
            if (!block) return ZR_ERR_NOMEM;
            std::memcpy(block + total - used, c->ipCursor, size_t(used) * sizeof(int32_t));
            FreeMemory(c->ipBegin);
            c->ipBegin = block;
            c->ipEnd = block + total;
            c->ipCursor = c->ipEnd - used;
        }
        c->ipCursor -= 2;
        c->ipCursor[0] = x;
        c->ipCursor[1] = y;
        return ZR_SUCCESS;
    }
    if (c->ipCursor == c->ipEnd) {
        const int32_t used = int32_t(c->ipCursor - c->ipBegin);
        auto* block = static_cast<int32_t*>(
            AllocateMemory(c->ipBegin, uint64_t(used + kGrowthInts) * sizeof(int32_t), 0));
        if (!block) return ZR_ERR_NOMEM;
        c->ipBegin = block;
        c->ipCursor = block + used;
        c->ipEnd = block + used + kGrowthInts;
    }
    c->ipCursor[0] = x;
    c->ipCursor[1] = y;
    c->ipCursor += 2;
    return ZR_SUCCESS;
}

ZRResult zrContourJoin(ZRContourSet* set, int32_t x, int32_t y)
{
    if (set->iOpenChains < 2 || !set->pCurrent) return ZR_ERR_EMPTY;
    ZRChain* first = set->pCurrent;
    ZRChain* second = first->pNext;
    ZRChain* after = second->pNext;
    // Both leave the ring before a close, because the walk in zrContourClose stops at a chain that
    // is still in it. If a step below fails they are still on the pAllChains list, where
    // zrContourDropChains finds them.
    RingRemove(set, first);
    RingRemove(set, second);
    set->pCurrent = set->iOpenChains > 0 ? after : nullptr;
    ZRResult r = zrChainAddPoint(first, x, y);
    if (r == ZR_SUCCESS) r = zrChainAddPoint(second, x, y);
    if (r != ZR_SUCCESS) return r;
    // Equal labels mean these are the two open ends of one contour. It is read from the chain that
    // already has a partner: second for an outer contour, first for a hole.
    if (first->iLabel == second->iLabel)
        return second->pPartner ? zrContourClose(set, second, 1) : zrContourClose(set, first, 0);
    ZRChain* walkStart;
    int32_t keep;
    if (second->pPartner) {
        first->pPartner = second;
        keep = first->iLabel;
        walkStart = second;
    } else {
        second->pPartner = first;
        keep = second->iLabel;
        walkStart = first;
    }
    ZRChain* last = walkStart;
    WalkPartners(set, walkStart, false, [&](ZRChain* c) { last = c; });
    // The merged contour has two open ends left, and they must share a label for a later join to
    // close it. If first has label 2 and second, with a partner, has 4, the last chain reached
    // from second changes from 4 to 2.
    last->iLabel = keep;
    return ZR_SUCCESS;
}

ZRResult zrContourClose(ZRContourSet* set, ZRChain* start, int32_t kind)
{
    ZRContourKind* k = kind == 1 ? &set->outer : &set->hole;
    if (GrowArray(k) != ZR_SUCCESS) return ZR_ERR_NOMEM;
    int64_t ints = 0;
    // This walk only counts, so that both coordinate arrays can be made before a chain is freed;
    // when memory runs out the chains are intact.
    WalkPartners(set, start, true, [&](ZRChain* c) {
        const int32_t* p;
        int32_t n;
        ChainPoints(c, &p, &n);
        ints += n;
    });
    const int32_t points = int32_t(ints / 2);
    auto* xs = static_cast<int32_t*>(AllocateMemory(nullptr, uint64_t(points ? points : 1) * sizeof(int32_t), 0));
    auto* ys = static_cast<int32_t*>(AllocateMemory(nullptr, uint64_t(points ? points : 1) * sizeof(int32_t), 0));
    if (!xs || !ys) {
        FreeMemory(xs);
        FreeMemory(ys);
        return ZR_ERR_NOMEM;
    }
    ZRContour& rec = k->pArray[k->iCount];
    FreeMemory(rec.ipX);
    FreeMemory(rec.ipY);
    rec = ZRContour{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, kind, 0, 0, points, xs, ys};
    int32_t i = 0;
    WalkPartners(set, start, true, [&](ZRChain* c) {
        const int32_t* p;
        int32_t n;
        ChainPoints(c, &p, &n);
        for (int32_t j = 0; j + 1 < n; j += 2, ++i) {
            xs[i] = p[j];
            ys[i] = p[j + 1];
            if (p[j] < rec.iMinX) rec.iMinX = p[j];
            if (p[j] > rec.iMaxX) rec.iMaxX = p[j];
            if (p[j + 1] < rec.iMinY) rec.iMinY = p[j + 1];
            if (p[j + 1] > rec.iMaxY) rec.iMaxY = p[j + 1];
        }
        FreeChain(set, c);
    });
    if (points == 0) rec.iMinX = rec.iMinY = rec.iMaxX = rec.iMaxY = 0;
    rec.iWidth = rec.iMaxX - rec.iMinX + 1;
    rec.iHeight = rec.iMaxY - rec.iMinY + 1;
    const int32_t area = rec.iWidth * rec.iHeight;
    // The area is that of the bounding box, so x 3 to 7 by y 2 to 4 counts 5 * 3 = 15. On a tie
    // the earlier contour stays the largest.
    if (area > k->iLargestArea) {
        k->iLargestArea = area;
        k->iLargest = k->iCount;
    }
    ++k->iCount;
    return ZR_SUCCESS;
}

void zrContourDropChains(ZRContourSet* set)
{
    while (set->pAllChains) FreeChain(set, set->pAllChains);
    set->pCurrent = nullptr;
    set->iOpenChains = 0;
}

void zrContourPullForward(ZRContourSet* set)
{
    ZRChain* c = set->pCurrent;
    // With two chains, the one two places on would be c itself. A ring of c, a, m, d becomes m, c,
    // a, d.
    if (!c || set->iOpenChains < 3) return;
    ZRChain* moved = c->pNext->pNext;
    RingRemove(set, moved);
    RingInsertBefore(set, moved, c);
    set->pCurrent = moved;
}
