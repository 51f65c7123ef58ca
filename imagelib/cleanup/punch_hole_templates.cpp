// Circle templates of punch-hole removal and the bounded hole lists.
#include <cstddef>
#include <vector>

#include "imagelib/cleanup/punch_hole_records.h"
#include "imagelib/services/logger.h"

namespace {

// Builds the pixel sets of rings and discs, whole and in halves, and hands them out as tables for
// one work-image width. The geometry does not depend on that width, so it is computed once and
// shared; phrBuildTemplates then turns its points into linear offsets in the caller's array. The
// table entries point into both that array and the shared geometry, so the offsets must outlive
// the table and be rebuilt when the width changes. The append functions at the end are separate:
// they add hole records to fixed-size lists and report whether there was room.
struct Geometry {
    std::vector<int32_t> points;  // x, y pairs of every set of every diameter
    std::vector<PHRSpan> spans;   // row pieces of every set of every diameter
    // Counted in points, not in vector elements, so the same index serves the caller's offset
    // array.
    int32_t start[kPhrMaxDiameter + 1][kPhrSetKinds];
    int32_t count[kPhrMaxDiameter + 1][kPhrSetKinds];
    int32_t spanStart[kPhrMaxDiameter + 1][kPhrSetKinds];
    int32_t spanCount[kPhrMaxDiameter + 1][kPhrSetKinds];
};

// Disc: d <= k², ring: (k - 6)² < d <= k², with d = (2x - P)² + (2y - P)², P = k - 1.
bool InSet(int k, int kind, int x, int y)
{
    // Doubled coordinates keep the centre integral for even diameters. For k = 20, pixel (0, 9)
    // gives 361 + 1 = 362, inside 400 and above 196, so it is in the ring; (3, 9) gives 170 and is
    // in the disc alone.
    const int p = k - 1;
    const bool ring = kind < kPhrDisc;
    const int half = kind % 5;  // 0 whole, 1 top, 2 bottom, 3 left, 4 right
    const int d = (2 * x - p) * (2 * x - p) + (2 * y - p) * (2 * y - p);
    if (d > k * k || (ring && d <= (k - 6) * (k - 6))) return false;
    // The comparisons are strict, so with an odd diameter the middle row or column belongs to both
    // halves.
    return !((half == 1 && 2 * y > p) || (half == 2 && 2 * y < p) || (half == 3 && 2 * x > p) ||
             (half == 4 && 2 * x < p));
}

Geometry BuildGeometry()
{
    Geometry g{};
    g.points.reserve(std::size_t(kPhrTemplateEntries) * 2);
    for (int k = kPhrMinDiameter; k <= kPhrMaxDiameter; ++k) {
        const int p = k - 1;
        for (int kind = 0; kind < kPhrSetKinds; ++kind) {
            const int half = kind % 5;
            // Bottom and right sets are placed by their bottom-right pixel.
            const int from = half == 2 || half == 4 ? -p : 0;
            g.start[k][kind] = int32_t(g.points.size() / 2);
            // Left and right sets list their points column by column, the others row by row; the
            // spans below run along rows for every kind.
            const bool byColumn = half == 3 || half == 4;
            for (int a = 0; a < k; ++a) {
                for (int b = 0; b < k; ++b) {
                    const int x = byColumn ? a : b, y = byColumn ? b : a;
                    if (!InSet(k, kind, x, y)) continue;
                    g.points.push_back(x + from);
                    g.points.push_back(y + from);
                }
            }
            g.count[k][kind] = int32_t(g.points.size() / 2) - g.start[k][kind];
            g.spanStart[k][kind] = int32_t(g.spans.size());
            for (int y = 0; y < k; ++y)
                for (int x = 0; x < k; ++x) {
                    if (!InSet(k, kind, x, y)) continue;
                    // Extends to the end of the run. A ring row that crosses the hollow middle
                    // yields two spans.
                    int last = x;
                    while (last + 1 < k && InSet(k, kind, last + 1, y)) ++last;
                    g.spans.push_back({y + from, x + from, last + from});
                    x = last;
                }
            g.spanCount[k][kind] = int32_t(g.spans.size()) - g.spanStart[k][kind];
        }
    }
    return g;
}

const Geometry& TemplateGeometry()
{
    // Built on the first call and then kept, which is what lets the tables hold pointers into its
    // vectors.
    static const Geometry geometry = BuildGeometry();
    return geometry;
}

}  // namespace

void phrBuildTemplates(PHRCircleTemplate* table, int32_t* offsets, int workWidth)
{
    const Geometry& g = TemplateGeometry();
    // The caller's offsets array must have room for this many entries, and table for
    // kPhrMaxDiameter + 1.
    const int64_t n = int64_t(g.points.size() / 2);
    // Offsets are relative to the placing pixel and may be negative: (-3, -2) at width 1000 gives
    // -2003.
    for (int64_t i = 0; i < n; ++i) offsets[i] = g.points[2 * i] + g.points[2 * i + 1] * workWidth;
    for (int k = 0; k <= kPhrMaxDiameter; ++k) {
        for (int kind = 0; kind < kPhrSetKinds; ++kind) {
            PHRPointSet& s = table[k].sets[kind];
            // Diameters below the minimum get empty sets, so a loop over their counts does
            // nothing.
            if (k < kPhrMinDiameter) {
                s = {nullptr, nullptr, 0, nullptr, 0};
                continue;
            }
            s.offsets = offsets + g.start[k][kind];
            s.points = g.points.data() + 2 * int64_t(g.start[k][kind]);
            s.count = g.count[k][kind];
            s.spans = g.spans.data() + g.spanStart[k][kind];
            s.spanCount = g.spanCount[k][kind];
        }
    }
}

namespace {

// Lists stop at their capacity: a hole past it is dropped with a warning.
template <typename Record>
bool Append(Record* list, int* count, const Record& hole, const char* kind)
{
    // Tested before the write, so a full list and its count stay as they are.
    if (*count >= kPhrListCapacity) {
        MDBG(kLogExport, "", "", "[%s:%d] Warning! %s list is full.\n", "PHRHoleDetect", __LINE__, kind);
        return false;
    }
    list[(*count)++] = hole;
    return true;
}

}  // namespace

bool phrAppendHole(PHRHole* list, int* count, const PHRHole& hole, const char* kind)
{
    return Append(list, count, hole, kind);
}

bool phrAppendDouble(PHRDoubleHole* list, int* count, const PHRDoubleHole& hole)
{
    return Append(list, count, hole, "DoublePunch");
}
