// Edge counts of the shape searches, from running counts along the rows of the mask.
#include "imagelib/cleanup/punch_hole_shapes.h"

// Turns edge counting into subtraction: each mask row gets W + 1 running counts, and a span's hits
// are the difference of two of them. Edge bits 0, 1, 1, 0 give 0, 0, 1, 2, 2, so columns 1 to 2
// hold 2 - 0 = 2. The counts must be rebuilt if edge bits change. Each row read is charged to
// im.work.
void phrCountEdgeRows(const uint8_t* mask, int W, int H, int32_t* rows)
{
    for (int64_t y = 0; y < H; ++y) {
        const uint8_t* m = mask + y * W;
        int32_t* r = rows + y * (int64_t(W) + 1);
        r[0] = 0;
        for (int64_t x = 0; x < W; ++x) r[x + 1] = r[x] + (m[x] & kPhrEdge);
    }
}

int phrEdgeHits(const PHRPointSet& set, const PHRImage& im, int x, int y)
{
    const int64_t stride = int64_t(im.W) + 1;
    const int32_t* base = im.edgeRows + int64_t(y) * stride + x;
    int hits = 0;
    *im.work += set.spanCount;
    for (int32_t i = 0; i < set.spanCount; ++i) {
        const PHRSpan& s = set.spans[i];
        const int32_t* row = base + s.dy * stride;
        // dx1 is inclusive, hence the + 1; nothing is clipped, so the caller keeps the set inside
        // the image.
        hits += row[s.dx1 + 1] - row[s.dx0];
    }
    return hits;
}

int phrRectHits(const PHRImage& im, int x0, int y0, int x1, int y1)
{
    if (x1 < x0) return 0;
    const int64_t stride = int64_t(im.W) + 1;
    int hits = 0;
    *im.work += y1 >= y0 ? y1 - y0 + 1 : 0;
    for (int64_t y = y0; y <= y1; ++y) hits += im.edgeRows[y * stride + x1 + 1] - im.edgeRows[y * stride + x0];
    return hits;
}
