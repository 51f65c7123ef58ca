// Moore-neighbour tracing of every outer and inner boundary of a byte mask.
#include "imagelib/utilkit/contour_tracing.h"

#include <cstring>
#include <initializer_list>

#include "imagelib/interface/services/allocator.h"
#include "imagelib/interface/services/logger.h"

namespace {

constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr uint8_t kResume[8] = {6, 0, 0, 2, 2, 4, 4, 6};
constexpr int64_t kPointGrowth = 0x10000;

// Grows the point array and moves every record's point pointer along with it.
int64_t GrowPoints(SCContourSet* set)
{
    SCPoint* grown = static_cast<SCPoint*>(scAllocate(set->pointCapacity + kPointGrowth, sizeof(SCPoint)));
    if (!grown) {
        MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory failed.\n", kSCModule, __LINE__);
        return -4001;
    }
    if (set->pointCapacity > 0) std::memcpy(grown, set->points, size_t(set->pointCapacity) * sizeof(SCPoint));
    for (SCContour* list : {set->outer, set->inner}) {
        const int64_t n = list == set->outer ? set->outerCount : set->innerCount;
        for (int64_t i = 0; i < n; ++i) list[i].points = grown + (list[i].points - set->points);
    }
    FreeMemory(set->points);
    set->points = grown;
    set->pointCapacity += kPointGrowth;
    return 0;
}

// First foreground neighbour of p searching clockwise from direction from; -1 for none.
int NextDirection(const uint8_t* mask, int64_t p, const int64_t* offsets, int from)
{
    for (int k = 0; k < 8; ++k) {
        const int d = (from + k) & 7;
        if (mask[p + offsets[d]]) return d;
    }
    return -1;
}

struct Pass {
    uint8_t* mask;
    int64_t width, height;
    uint8_t* visited;
    int64_t offsets[8];
    uint8_t allowGrowth;
    SCContourSet* set;
    const SCContourFilter* filter;  // null: keep every contour
};

bool InBounds(int64_t v, int64_t lo, int64_t hi) { return lo <= v && v <= hi; }
bool BoundOff(int64_t lo, int64_t hi) { return hi < lo || hi < 1; }
bool RangeOff(int64_t lo, int64_t hi, int64_t extent) { return hi < 0 || lo >= extent || lo >= hi; }

bool Accepted(const SCContourFilter& f, int64_t n, bool outer, int64_t minX, int64_t maxX,
              int64_t minY, int64_t maxY, int64_t width, int64_t height)
{
    if (!BoundOff(f.minLength, f.maxLength) && !InBounds(n, f.minLength, f.maxLength)) return false;
    if (!RangeOff(f.insideLeft, f.insideRight, width) && !(f.insideLeft <= minX && maxX <= f.insideRight))
        return false;
    if (!RangeOff(f.insideTop, f.insideBottom, height) && !(f.insideTop <= minY && maxY <= f.insideBottom))
        return false;
    const bool zoneOff = RangeOff(f.zoneTop, f.zoneBottom, height) && RangeOff(f.zoneLeft, f.zoneRight, width);
    if (!zoneOff && f.zoneLeft <= minX && maxX <= f.zoneRight && f.zoneTop <= minY && maxY <= f.zoneBottom)
        return false;
    const int64_t w = maxX - minX + 1, h = maxY - minY + 1;
    const int64_t loW = outer ? f.minOuterWidth : f.minInnerWidth, hiW = outer ? f.maxOuterWidth : f.maxInnerWidth;
    const int64_t loH = outer ? f.minOuterHeight : f.minInnerHeight, hiH = outer ? f.maxOuterHeight : f.maxInnerHeight;
    // The established rule: with both pairs on, the height decides alone.
    return BoundOff(loW, hiW) || (InBounds(w, loW, hiW) && BoundOff(loH, hiH)) || InBounds(h, loH, hiH);
}

// Walks from pixel p and appends the contour; 0 or a failure code.
int64_t TraceAt(Pass& pass, int64_t p, bool fromBelow)
{
    const int64_t x = p % pass.width, y = p / pass.width;
    const int64_t n = scTraceContour(x, y, pass.mask, pass.width, pass.visited, pass.offsets,
                                     fromBelow ? kSCOuter : kSCInner, pass.allowGrowth, pass.set);
    if (n < 0) {
        if (pass.filter)
            MDBG(kLogExport, "", "", fromBelow ? "[%s:%d] Error! #3659 Stop at (%d, %d)\n"
                                               : "[%s:%d] Error! #3795 Stop at (%d, %d)\n",
                 kSCModule, __LINE__, int(x), int(y));
        else
            MDBG(kLogExport, "", "", fromBelow ? "[%s:%d] Error! #3658 Stop at (%d, %d)\n"
                                               : "[%s:%d] Error! #4119 Stop at (%d, %d)\n",
                 kSCModule, __LINE__, int(x), int(y));
        return n;
    }
    SCPoint* first = pass.set->points + pass.set->pointCount;
    int64_t minX, maxX, minY, maxY;
    scContourBox(first, n, &minX, &maxX, &minY, &maxY);
    const bool outer = fromBelow && y == minY;
    const uint8_t kind = outer ? kSCOuter : kSCInner;
    if (pass.filter) {
        if (Accepted(*pass.filter, n, outer, minX, maxX, minY, maxY, pass.width, pass.height))
            scAddContour(first, n, minX, maxX, minY, maxY, kind, pass.allowGrowth, pass.set);
        return 0;
    }
    const int64_t added = scAddContour(first, n, minX, maxX, minY, maxY, kind, pass.allowGrowth, pass.set);
    if (added != 0)
        MDBG(kLogExport, "", "", fromBelow ? "[%s:%d] Error! #2758 Stop at (%d, %d)\n"
                                           : "[%s:%d] Error! #6592 Stop at (%d, %d)\n",
             kSCModule, __LINE__, int(x), int(y));
    return added;
}

int64_t RunPass(Pass& pass)
{
    const int64_t w = pass.width, h = pass.height;
    if (w <= 0 || h <= 0) return 0;
    pass.visited = static_cast<uint8_t*>(
        w > int64_t(kAllocMaxSize) / h ? nullptr : AllocateMemory(nullptr, uint64_t(w * h), kAllocZeroFill));
    if (!pass.visited) {
        MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory failed.\n", kSCModule, __LINE__);
        return -4001;
    }
    // Park the frame in the visited map (no walk steps on it) and clear it in the mask.
    auto frame = [&](auto&& visit) {
        for (int64_t x = 0; x < w; ++x) visit(x), visit((h - 1) * w + x);
        for (int64_t y = 1; y < h - 1; ++y) visit(y * w), visit(y * w + w - 1);
    };
    frame([&](int64_t i) { pass.visited[i] = pass.mask[i]; });
    frame([&](int64_t i) { pass.mask[i] = 0; });
    const int64_t o[8] = {-w - 1, -w, 1 - w, 1, w + 1, w, w - 1, -1};
    std::memcpy(pass.offsets, o, sizeof o);
    int64_t result = 0;
    for (int64_t p = w + 1; p < w * h && result == 0; ++p) {
        if (!pass.mask[p]) continue;
        if (!pass.mask[p - w] && !pass.visited[p]) result = TraceAt(pass, p, true);
        if (result == 0 && !pass.mask[p + w] && !pass.visited[p]) result = TraceAt(pass, p, false);
    }
    frame([&](int64_t i) { pass.mask[i] = pass.visited[i]; });
    FreeMemory(pass.visited);
    return result;
}

}  // namespace

int64_t scTraceContour(int64_t x, int64_t y, const uint8_t* mask, int64_t width, uint8_t* visited,
                       const int64_t* offsets, uint8_t startDirection, uint8_t allowGrowth,
                       SCContourSet* set)
{
    int64_t n = 0;
    // Every point, the closing one included, is checked against the room left.
    auto put = [&](int64_t px, int64_t py) -> int64_t {
        if (set->pointCount + n >= set->pointCapacity) {
            if (!allowGrowth) {
                MDBG(kLogStep, "", "", "[%s:%d] Warning! #3921 Buffer is full.\n", kSCModule, __LINE__);
                return -1;
            }
            const int64_t grown = GrowPoints(set);
            if (grown) return grown;
        }
        set->points[set->pointCount + n++] = {int32_t(px), int32_t(py)};
        return 0;
    };
    const int64_t start = y * width + x;
    visited[start] = 1;
    if (int64_t r = put(x, y)) return r;
    const int first = NextDirection(mask, start, offsets, startDirection < 8 ? startDirection : 1);
    if (first < 0) return 1;
    int64_t p = start;
    int d = first;
    for (;;) {
        p += offsets[d];
        x += kDx[d], y += kDy[d];
        visited[p] = 1;
        if (int64_t r = put(x, y)) return r;
        const int next = NextDirection(mask, p, offsets, kResume[d]);
        if (p == start && next == first) return n - 1;
        d = next;
    }
}

void scContourBox(const SCPoint* points, int64_t count, int64_t* minX, int64_t* maxX,
                  int64_t* minY, int64_t* maxY)
{
    *minX = *maxX = points[0].x;
    *minY = *maxY = points[0].y;
    for (int64_t i = 1; i < count; ++i) {
        if (points[i].x < *minX) *minX = points[i].x;
        if (points[i].x > *maxX) *maxX = points[i].x;
        if (points[i].y < *minY) *minY = points[i].y;
        if (points[i].y > *maxY) *maxY = points[i].y;
    }
}

int64_t scFindContours(uint8_t* mask, int64_t width, int64_t height, uint8_t allowGrowth,
                       SCContourSet* set)
{
    Pass pass{mask, width, height, nullptr, {}, allowGrowth, set, nullptr};
    return RunPass(pass);
}

int64_t scFindContoursFiltered(uint8_t* mask, int64_t width, int64_t height, uint8_t allowGrowth,
                               SCContourSet* set, const SCContourFilter& filter)
{
    Pass pass{mask, width, height, nullptr, {}, allowGrowth, set, &filter};
    return RunPass(pass);
}
