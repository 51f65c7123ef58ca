// The kit's contour extractor on a zero-padded flag image.
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_contours.h"

namespace {

// Copies the wanted pixels into a flag image with a one-pixel empty frame, scans it in raster
// order and walks each outer and inner border it meets. The walks set seen marks on the cells they
// probe, and the scan reads those marks to avoid starting the same border twice. Points go one
// contour after another into one shared buffer, while pooled records in two linked lists point
// into it. Boxes, drawing and removal work on those records afterwards, so they stay usable only
// until the next extraction or the release of the context.
constexpr uint8_t kFore = 1, kSeen = 2;
// Directions run clockwise from up-left (0) through up (1), right (3) and down (5) to left (7),
// with y growing downwards; the offset table and the chain codes use the same order.
constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
// Where to resume probing after arriving by direction d: one step back for a straight move, two
// for a diagonal one, just past a cell known to be background.
constexpr int kResume[8] = {6, 0, 0, 2, 2, 4, 4, 6};

// First foreground neighbour clockwise from direction from, marking probes when asked.
int Probe(uint8_t* flags, int64_t p, const int32_t* offsets, int from, bool mark)
{
    for (int k = 0; k < 8; ++k) {
        const int d = (from + k) & 7;
        uint8_t& f = flags[p + offsets[d]];
        // Background cells are marked too; the search for inner borders depends on it.
        if (mark) f |= kSeen;
        if (f & kFore) return d;
    }
    return -1;
}

}  // namespace

int ikInitContourContext(ikContourContext* c, int pointCapacity, int width, int height)
{
    // Cleared first, so a buffer that is not requested stays null with capacity 0 and extraction
    // allocates it when needed.
    std::memset(c, 0, sizeof *c);
    if (pointCapacity > 0) {
        c->points = static_cast<int32_t*>(AllocateMemory(nullptr, uint64_t(pointCapacity) * 8, 0));
        if (!c->points) return -4001;
        c->capacity = pointCapacity;
    }
    if (int64_t(width) * height > 0) {
        const uint64_t bytes = uint64_t(width + 2) * uint64_t(height + 2);
        c->padded = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, 0));
        if (!c->padded) {
            FreeMemory(c->points);
            std::memset(c, 0, sizeof *c);
            return -4001;
        }
        c->paddedWidth = width + 2, c->paddedHeight = height + 2;
    }
    c->pool.blockSize = 0x20000;
    return 0;
}

int ikFreeContourContext(ikContourContext* c)
{
    FreeMemory(c->points);
    FreeMemory(c->padded);
    ikPoolFree(&c->pool);
    std::memset(c, 0, sizeof *c);
    return 0;
}

// The neighbour in startDirection should be background, as the sweep begins there. Room must
// include the closing repeat of the start, which is written but not counted: a bar of two pixels
// writes three points and returns 2. An isolated pixel returns 1, and running out of room -1.
int ikTraceContour(int x, int y, int startDirection, uint8_t* flags, int paddedWidth,
                   const int32_t* offsets, int32_t* out, int64_t room)
{
    int64_t n = 0;
    auto put = [&](int px, int py) {
        if (n >= room) return false;
        out[2 * n] = px, out[2 * n + 1] = py, ++n;
        return true;
    };
    if (!put(x, y)) return -1;
    const int64_t start = int64_t(y) * paddedWidth + x;
    const int first = Probe(flags, start, offsets, startDirection & 7, true);
    if (first < 0) return 1;
    int64_t p = start;
    int d = first;
    for (;;) {
        p += offsets[d];
        x += kDx[d], y += kDy[d];
        if (!put(x, y)) return -1;
        if (p == start) {
            // Being back at the start is not enough, since a border can pass through it several
            // times; the walk ends only if it would leave by its first direction again. This look
            // ahead sets no marks.
            const int next = Probe(flags, p, offsets, kResume[d], false);
            if (next == first) return int(n - 1);
        }
        d = Probe(flags, p, offsets, kResume[d], true);
    }
}

// The record refers to the caller's points without copying them, and c->total is left to the
// caller. Appending at the tail keeps the lists in order of discovery.
int ikAddContour(int32_t* points, int count, uint8_t kind, ikContourContext* c)
{
    auto* r = static_cast<ikContour*>(ikPoolAlloc(&c->pool, sizeof(ikContour)));
    if (!r) return -4001;
    std::memset(r, 0, sizeof *r);
    r->points = points, r->count = count, r->kind = kind;
    ikContour*& first = kind == 1 ? c->outerFirst : c->innerFirst;
    ikContour*& last = kind == 1 ? c->outerLast : c->innerLast;
    r->prev = last;
    if (last) last->next = r;
    else first = r;
    last = r;
    ++(kind == 1 ? c->outerCount : c->innerCount);
    return 0;
}

int ikExtractContours(const uint8_t* image, int width, int height, uint8_t value, ikContourContext* c)
{
    const int pw = width + 2;
    const int64_t bytes = int64_t(pw) * (height + 2);
    // Compared by area, so a smaller image reuses the buffer with its own stride while the stored
    // size keeps describing the allocation.
    if (bytes > int64_t(c->paddedWidth) * c->paddedHeight) {
        FreeMemory(c->padded);
        c->padded = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(bytes), kAllocZeroFill));
        c->paddedWidth = c->paddedHeight = 0;
        if (!c->padded) return -4001;
        c->paddedWidth = pw, c->paddedHeight = height + 2;
    } else {
        std::memset(c->padded, 0, size_t(bytes));
    }
    int64_t foreground = 0;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t v = image[y * width + x];
            // A non-zero value selects pixels sharing any bit with it (value 4 takes a byte of 6);
            // value 0 selects the zero pixels.
            if (value ? (v & value) : v == 0) c->padded[(y + 1) * pw + x + 1] = kFore, ++foreground;
        }
    if (4 * foreground > c->capacity) {
        FreeMemory(c->points);
        c->points = static_cast<int32_t*>(AllocateMemory(nullptr, uint64_t(4 * foreground) * 8, 0));
        c->capacity = 0;
        if (!c->points) return -4001;
        c->capacity = int32_t(4 * foreground);
    }
    c->total = c->outerCount = c->innerCount = 0;
    c->outerFirst = c->outerLast = c->innerFirst = c->innerLast = nullptr;
    ikPoolReset(&c->pool);
    int32_t offsets[8];
    ikNeighbourOffsets(pw, offsets);
    uint8_t* f = c->padded;
    for (int y = 1; y <= height; ++y)
        for (int x = 1; x <= width; ++x) {
            const int64_t p = int64_t(y) * pw + x;
            if (!(f[p] & kFore)) continue;
            for (int pass = 0; pass < 2; ++pass) {
                // An outer border starts at an unseen pixel with background above, an inner one at
                // a pixel whose lower neighbour is background that no walk has probed. The outer
                // pass goes first so that its marks stop the inner pass from tracing the same
                // border.
                const bool start = pass == 0 ? !(f[p] & kSeen) && !(f[p - pw] & kFore)
                                             : !(f[p + pw] & (kFore | kSeen));
                if (!start) continue;
                int32_t* at = c->points + 2 * int64_t(c->total);
                // The walk is bounded by the buffer; running out counts as no memory.
                const int n = ikTraceContour(x, y, pass == 0 ? 1 : 5, f, pw, offsets, at, c->capacity - c->total);
                if (n < 0) return -4001;
                if (ikAddContour(at, n, pass == 0 ? 1 : 5, c)) return -4001;
                // The closing point is not counted, so the next contour overwrites it.
                c->total += n;
            }
        }
    // Takes the frame's offset off x and y alike, giving image coordinates.
    for (int64_t i = 0; i < 2 * int64_t(c->total); ++i) --c->points[i];
    return 0;
}

void ikContourBoxes(ikContourContext* c)
{
    // Only outer contours get boxes; inner records keep the zeros they were created with.
    for (ikContour* r = c->outerFirst; r; r = r->next) {
        r->minX = r->maxX = r->points[0];
        r->minY = r->maxY = r->points[1];
        for (int i = 1; i < r->count; ++i) {
            const int32_t x = r->points[2 * i], y = r->points[2 * i + 1];
            if (x < r->minX) r->minX = x;
            if (x > r->maxX) r->maxX = x;
            if (y < r->minY) r->minY = y;
            if (y > r->maxY) r->maxY = y;
        }
        // Bounds are inclusive: x from 2 to 5 gives centre 3 and width 4.
        r->centerX = (r->minX + r->maxX) >> 1, r->centerY = (r->minY + r->maxY) >> 1;
        r->width = r->maxX - r->minX + 1, r->height = r->maxY - r->minY + 1;
    }
}

void ikDrawContours(uint8_t* rgb, int width, int /*height*/, uint8_t o0, uint8_t o1, uint8_t o2, uint8_t i0,
                    uint8_t i1, uint8_t i2, const ikContourContext* c)
{
    for (int list = 0; list < 2; ++list) {
        const uint8_t colour[3] = {list ? i0 : o0, list ? i1 : o1, list ? i2 : o2};
        for (const ikContour* r = list ? c->innerFirst : c->outerFirst; r; r = r->next)
            for (int i = 0; i < r->count; ++i) {
                // Nothing is clipped here, so the picture must be at least as large as the image
                // the contours came from, with tightly packed rows.
                uint8_t* px = rgb + (int64_t(r->points[2 * i + 1]) * width + r->points[2 * i]) * 3;
                // OR mixes colours where contours share a pixel: red and green give yellow.
                px[0] |= colour[0], px[1] |= colour[1], px[2] |= colour[2];
            }
    }
}

// Both steps must lie in -1..1. A step of (1, 0) reads index 5 and gives 3, right; no movement
// gives 8.
int ikChainCode(int dx, int dy)
{
    static const int kCodes[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
    return kCodes[dx + 3 * dy + 4];
}

void ikNeighbourOffsets(int s, int32_t* o)
{
    const int32_t table[8] = {-s - 1, -s, 1 - s, 1, s + 1, s, s - 1, -1};
    std::memcpy(o, table, sizeof table);
}

// Picks the list by kind, so kind must not change after adding. The record goes back to the pool,
// so a loop has to read next beforehand; its points stay in the buffer.
void ikRemoveContour(ikContour* r, ikContourContext* c)
{
    const bool outer = r->kind == 1;
    ikContour*& first = outer ? c->outerFirst : c->innerFirst;
    ikContour*& last = outer ? c->outerLast : c->innerLast;
    (r->prev ? r->prev->next : first) = r->next;
    (r->next ? r->next->prev : last) = r->prev;
    --(outer ? c->outerCount : c->innerCount);
    ikPoolRelease(&c->pool, r);
}
