// Moore-neighbour tracing of every outer and inner boundary of a byte mask.
#include "imagelib/utilkit/contour_tracing.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

// Follows the edges of non-zero areas in a byte mask, pixel by pixel, and stores each closed edge
// as a contour. RunPass clears the mask's frame, scans row by row and starts a walk at each
// unvisited pixel with a clear pixel above or below it; TraceAt then boxes, classifies, perhaps
// filters and appends the result. Walk holds the stepping rule, while its callers supply how
// pixels are marked and points stored. The set-based walks do no bounds tests and depend on the
// cleared frame; scTraceContourAlone tests each neighbour instead.
constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// Directions run clockwise with y pointing down: 0 is up-left, 1 up, 3 right, 5 down and 7 left.
// Offset tables passed to the walks must use the same order.
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
// Where the search goes on after a step in direction d: just past a neighbour already known to be
// clear. After a step right (3), the pixel above the new one was the old pixel's up-right, found
// clear before 3 was taken, so the search resumes at 2. This keeps the clear side on the walk's
// left.
constexpr uint8_t kResume[8] = {6, 0, 0, 2, 2, 4, 4, 6};

// First foreground neighbour of p searching clockwise from direction from; -1 for none.
int NextDirection(const uint8_t* mask, int64_t p, const int64_t* offsets, int from)
{
    for (int k = 0; k < 8; ++k) {
        const int d = (from + k) & 7;
        if (mask[p + offsets[d]]) return d;
    }
    return -1;
}

// One bit a pixel: the map of a whole page stays small enough to be reused.
struct VisitedBits {
    uint64_t* words;
    // Pixel 130 is bit 2 of word 2.
    bool Test(int64_t p) const { return words[p >> 6] >> (p & 63) & 1; }
    void Set(int64_t p) { words[p >> 6] |= uint64_t(1) << (p & 63); }
};

// Moore walk from (x, y); mark(p) records each pixel stepped on and put(i, x, y) writes
// point i, answering 0 or a failure code that ends the walk.
template <typename Mark, typename Put>
int64_t Walk(int64_t x, int64_t y, const uint8_t* mask, int64_t width, Mark mark, Put put, const int64_t* offsets,
             uint8_t startDirection)
{
    int64_t n = 0;
    const int64_t start = y * width + x;
    mark(start);
    if (int64_t r = put(n++, x, y)) return r;
    const int first = NextDirection(mask, start, offsets, startDirection < 8 ? startDirection : 1);
    // A lone pixel has no neighbour to step to and is a contour of one point.
    if (first < 0) return 1;
    int64_t p = start;
    int d = first;
    for (;;) {
        p += offsets[d];
        x += kDx[d], y += kDy[d];
        mark(p);
        if (int64_t r = put(n++, x, y)) return r;
        // This finds at least the pixel just left, so next is not -1 here.
        const int next = NextDirection(mask, p, offsets, kResume[d]);
        // Being back at the start is not enough, since a start on a thin bridge is passed more
        // than once. The walk is closed when it would also leave in its first direction again.
        if (p == start && next == first) return n - 1;
        d = next;
    }
}

// Writes behind the set's points, checking the room before every point, the closing one
// included.
auto CheckedPut(SCContourSet* set, uint8_t allowGrowth)
{
    return [set, allowGrowth](int64_t i, int64_t px, int64_t py) -> int64_t {
        const int64_t at = set->pointCount + i;
        // pointRoom never exceeds the capacity, so this one test also catches a full set. The
        // points pointer is read afresh below because the reserve may move the array.
        if (at >= set->pointRoom)
            if (const int64_t r = scReservePoint(set, at, allowGrowth)) return r;
        set->points[at] = {int32_t(px), int32_t(py)};
        return 0;
    };
}

// The first non-zero byte at or after p, or end; clear stretches go a word at a time.
int64_t SkipClear(const uint8_t* mask, int64_t p, int64_t end)
{
    while (p + 8 <= end) {
        // memcpy reads the eight bytes at whatever alignment p has. A non-zero word ends the loop,
        // and the byte loop then finds the exact pixel or handles the last few bytes.
        uint64_t word;
        std::memcpy(&word, mask + p, 8);
        if (word) break;
        p += 8;
    }
    while (p < end && !mask[p]) ++p;
    return p;
}

// What the walks of one run share. The visited bits carry over from walk to walk, which keeps an
// edge from being traced again from another of its pixels.
struct Pass {
    uint8_t* mask;
    int64_t width, height;
    VisitedBits visited;
    int64_t offsets[8];
    uint8_t allowGrowth;
    SCContourSet* set;
    const SCContourFilter* filter;  // null: keep every contour
};

bool InBounds(int64_t v, int64_t lo, int64_t hi) { return lo <= v && v <= hi; }
// A size pair of 0 and 0 is switched off, while 0 and 50 is in force.
bool BoundOff(int64_t lo, int64_t hi) { return hi < lo || hi < 1; }
// A position range is off when it is empty or misses the image, so equal ends such as 0 and 0
// switch it off.
bool RangeOff(int64_t lo, int64_t hi, int64_t extent) { return hi < 0 || lo >= extent || lo >= hi; }

bool Accepted(const SCContourFilter& f, int64_t n, bool outer, int64_t minX, int64_t maxX,
              int64_t minY, int64_t maxY, int64_t width, int64_t height)
{
    // n counts steps of the walk, so a line one pixel thick counts its inner pixels twice.
    if (!BoundOff(f.minLength, f.maxLength) && !InBounds(n, f.minLength, f.maxLength)) return false;
    if (!RangeOff(f.insideLeft, f.insideRight, width) && !(f.insideLeft <= minX && maxX <= f.insideRight))
        return false;
    if (!RangeOff(f.insideTop, f.insideBottom, height) && !(f.insideTop <= minY && maxY <= f.insideBottom))
        return false;
    // The zone works the other way round: a contour whose box lies wholly within it is dropped,
    // and one that sticks out is kept.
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
    VisitedBits& visited = pass.visited;
    const int64_t n = Walk(x, y, pass.mask, pass.width, [&visited](int64_t q) { visited.Set(q); },
                           CheckedPut(pass.set, pass.allowGrowth), pass.offsets, fromBelow ? kSCOuter : kSCInner);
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
    // Taken after the walk, because the walk may have moved the point array.
    SCPoint* first = pass.set->points + pass.set->pointCount;
    int64_t minX, maxX, minY, maxY;
    scContourBox(first, n, &minX, &maxX, &minY, &maxY);
    // A clear pixel above the start can also belong to a hole. The hole's edge then reaches higher
    // than the start, so minY is less than y and the contour counts as inner.
    const bool outer = fromBelow && y == minY;
    const uint8_t kind = outer ? kSCOuter : kSCInner;
    // A rejected contour leaves pointCount alone, so its points are overwritten by the next walk,
    // but its pixels stay visited and are not tried again.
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
    // A 5 x 4 mask has 2 * 5 + 2 * 2 = 14 frame entries; a single row has just its width.
    const int64_t frameSize = h > 1 ? 2 * w + 2 * (h - 2) : w;
    // The division guards w * h against overflow. Adding 63 rounds up: 100 pixels take 2 words.
    const int64_t words = w > int64_t(kAllocMaxSize) / h ? -1 : (w * h + 63) / 64;
    pass.visited.words = static_cast<uint64_t*>(
        words < 0 ? nullptr : AllocateMemory(nullptr, uint64_t(words) * 8, kAllocZeroFill));
    uint8_t* parked = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(frameSize), 0));
    if (!pass.visited.words || !parked) {
        FreeMemory(pass.visited.words);
        FreeMemory(parked);
        MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory failed.\n", kSCModule, __LINE__);
        return -4001;
    }
    // Park the frame aside and clear it in the mask, so no walk steps on it.
    auto frame = [&](auto&& visit) {
        int64_t k = 0;
        for (int64_t x = 0; x < w; ++x) visit(k++, x);
        if (h < 2) return;
        for (int64_t x = 0; x < w; ++x) visit(k++, (h - 1) * w + x);
        for (int64_t y = 1; y < h - 1; ++y) visit(k++, y * w), visit(k++, y * w + w - 1);
    };
    // Parking and clearing are separate rounds because a mask one pixel wide visits its side
    // pixels twice; clearing in the same round would park a zero on the second visit.
    frame([&](int64_t k, int64_t i) { parked[k] = pass.mask[i]; });
    frame([&](int64_t, int64_t i) { pass.mask[i] = 0; });
    const int64_t o[8] = {-w - 1, -w, 1 - w, 1, w + 1, w, w - 1, -1};
    std::memcpy(pass.offsets, o, sizeof o);
    const uint8_t* m = pass.mask;
    const int64_t end = w * h;
    int64_t result = 0;
    // Starts at the first pixel inside the frame. The frame is clear, so any pixel found has a row
    // above and a row below to look at.
    for (int64_t p = SkipClear(m, w + 1, end); p < end && result == 0; p = SkipClear(m, p + 1, end)) {
        if (!m[p - w] && !pass.visited.Test(p)) result = TraceAt(pass, p, true);
        // The visited test is repeated because the walk above marks p: a pixel clear on both sides
        // starts one walk, not two.
        if (result == 0 && !m[p + w] && !pass.visited.Test(p)) result = TraceAt(pass, p, false);
    }
    // Runs after a failed walk too, so the caller gets its mask back; contours added before the
    // failure stay in the set.
    frame([&](int64_t k, int64_t i) { pass.mask[i] = parked[k]; });
    FreeMemory(parked);
    FreeMemory(pass.visited.words);
    return result;
}

}  // namespace

// Leaves pointCount unchanged: the caller has to add the record before the next walk, or these
// points are overwritten. visited takes one byte per pixel here, and the mask needs a clear frame.
int64_t scTraceContour(int64_t x, int64_t y, const uint8_t* mask, int64_t width, uint8_t* visited,
                       const int64_t* offsets, uint8_t startDirection, uint8_t allowGrowth,
                       SCContourSet* set)
{
    return Walk(x, y, mask, width, [visited](int64_t p) { visited[p] = 1; }, CheckedPut(set, allowGrowth), offsets,
                startDirection);
}

// Writes without checking room, so points must hold the whole contour and the closing point.
int64_t scTraceStep(int64_t x, int64_t y, const uint8_t* mask, int64_t width, uint8_t* visited,
                    const int64_t* offsets, uint8_t startDirection, SCPoint* points)
{
    return Walk(
        x, y, mask, width, [visited](int64_t p) { visited[p] = 1; },
        [points](int64_t i, int64_t px, int64_t py) -> int64_t {
            points[i] = {int32_t(px), int32_t(py)};
            return 0;
        },
        offsets, startDirection);
}

// Needs at least one point, as the first one seeds the box.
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

// Appends to what the set already holds. The mask is altered during the run and restored before
// the return, so nothing else may read it meanwhile.
int64_t scFindContours(uint8_t* mask, int64_t width, int64_t height, uint8_t allowGrowth,
                       SCContourSet* set)
{
    Pass pass{mask, width, height, {nullptr}, {}, allowGrowth, set, nullptr};
    return RunPass(pass);
}

int64_t scFindContoursFiltered(uint8_t* mask, int64_t width, int64_t height, uint8_t allowGrowth,
                               SCContourSet* set, const SCContourFilter& filter)
{
    Pass pass{mask, width, height, {nullptr}, {}, allowGrowth, set, &filter};
    return RunPass(pass);
}

namespace {

constexpr int64_t kAloneGrowth = 0x10000;

// Appends a point, growing the caller's array when allowed. 0 or -4001.
int64_t PutAlone(SCPoint** points, int64_t* count, int64_t* capacity, uint8_t allowGrowth, int64_t x, int64_t y)
{
    if (*count >= *capacity) {
        if (!allowGrowth) {
            MDBG(0x80000002, "", "", "[%s:%d] Warning! Points buffer is full.\n", kSCModule, __LINE__);
            return -4001;
        }
        auto* grown = static_cast<SCPoint*>(
            AllocateMemory(nullptr, uint64_t(*capacity + kAloneGrowth) * sizeof(SCPoint), 0));
        if (!grown) {
            MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory failed.\n", kSCModule, __LINE__);
            return -4001;
        }
        if (*count > 0) std::memcpy(grown, *points, size_t(*count) * sizeof(SCPoint));
        FreeMemory(*points);
        *points = grown;
        *capacity += kAloneGrowth;
    }
    (*points)[(*count)++] = {int32_t(x), int32_t(y)};
    return 0;
}

}  // namespace

int64_t scTraceContourAlone(int64_t x, int64_t y, const uint8_t* mask, int64_t width, int64_t height,
                            uint8_t startDirection, SCPoint** points, int64_t* count, int64_t* capacity,
                            uint8_t allowGrowth)
{
    if (!points || !count || !capacity || !mask || x < 0 || y < 0 || x >= width || y >= height) {
        MDBG(kLogExport, "", "", "[%s:%d] Error! NULL buffer pointer.\n", kSCModule, __LINE__);
        return -4003;
    }
    if (allowGrowth && (!*points || *capacity < 1)) {
        *points = static_cast<SCPoint*>(AllocateMemory(nullptr, uint64_t(kAloneGrowth) * sizeof(SCPoint), 0));
        if (!*points) {
            MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory failed.\n", kSCModule, __LINE__);
            return -4001;
        }
        *capacity = kAloneGrowth;
    }
    *count = 0;
    // Pixels outside the mask count as clear, so contours may run along its border and the mask
    // stays untouched.
    const auto at = [&](int64_t px, int64_t py) {
        return px >= 0 && py >= 0 && px < width && py < height && mask[py * width + px] != 0;
    };
    if (!at(x, y)) return 0;
    const int from = startDirection & 7;
    // A walk that starts up or down needs a clear pixel there; otherwise the start is not on the
    // edge asked for.
    if ((from == 1 && at(x, y - 1)) || (from == 5 && at(x, y + 1))) return -4005;
    const auto next = [&](int64_t px, int64_t py, int dir) {
        for (int k = 0; k < 8; ++k) {
            const int d = (dir + k) & 7;
            if (at(px + kDx[d], py + kDy[d])) return d;
        }
        return -1;
    };
    if (int64_t r = PutAlone(points, count, capacity, allowGrowth, x, y)) return r;
    const int first = next(x, y, from);
    if (first < 0) return *count;
    int64_t px = x, py = y;
    for (int d = first;;) {
        px += kDx[d], py += kDy[d];
        if (int64_t r = PutAlone(points, count, capacity, allowGrowth, px, py)) return r;
        const int following = next(px, py, kResume[d]);
        // Unlike Walk, this count includes the closing point: two pixels side by side give 3,
        // while a lone pixel gives 1.
        if (px == x && py == y && following == first) return *count;
        d = following;
    }
}
