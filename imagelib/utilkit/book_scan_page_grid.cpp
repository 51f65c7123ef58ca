// The grid of each page of a book scan: the page turned by its own angle so the binding
// runs from top to bottom, cut between its outermost contour point and the binding line,
// both pages sharing one binding segment.
#include <cmath>

#include "imagelib/utilkit/book_scan_dewarp.h"
#include "imagelib/utilkit/book_scan_job.h"

namespace {

struct Pt {
    int64_t x, y;
};

// An integer turn by whole degrees, in 1/1024.
struct Turn {
    int64_t sn, cs;
    explicit Turn(double degrees)
        : sn(int64_t(std::sin(degrees * M_PI / 180.0) * 1024.0)), cs(int64_t(std::cos(degrees * M_PI / 180.0) * 1024.0))
    {
    }
    Pt operator()(Pt p) const { return {(cs * p.x - sn * p.y) >> 10, (sn * p.x + cs * p.y) >> 10}; }
};

// One page in its turned frame: u grows away from the page towards the binding line.
struct PageFrame {
    Turn forward, back;
    int64_t a, b, c;  // the binding line in the frame
    int64_t minU, minV, maxV;
    int64_t LineU(int64_t v) const { return (-b * v - c) / a; }
};

bool Extent(int page, int32_t w, const uint8_t* flags, const SCContourSet* set, PageFrame& f)
{
    auto onPage = [&](int64_t x, int64_t y) { return (flags[y * w + x] & kBSCFarPage) == page; };
    bool any = false;
    for (int64_t k = 0; k < set->outerCount; ++k) {
        const SCContour& c = set->outer[k];
        if (!onPage(c.minX, c.minY) && !onPage(c.maxX, c.minY) && !onPage(c.minX, c.maxY) && !onPage(c.maxX, c.maxY))
            continue;
        for (int64_t i = 0; i < c.count; ++i) {
            if (!onPage(c.points[i].x, c.points[i].y)) continue;
            const Pt t = f.forward({c.points[i].x, c.points[i].y});
            if (!any || t.x < f.minU) f.minU = t.x;
            if (!any || t.y < f.minV) f.minV = t.y;
            if (!any || t.y > f.maxV) f.maxV = t.y;
            any = true;
        }
    }
    return any;
}

// Node (A, B) of the output takes this node of the page's own grid.
void Orient(bool steep, int page, int A, int B, int* a, int* b)
{
    if (steep) {
        *a = page ? 16 - A : A, *b = page ? 16 - B : B;
    } else {
        *a = page ? 16 - B : B, *b = page ? A : 16 - A;
    }
}

}  // namespace

int32_t bscBuildMeshes(int32_t w, int32_t h, const uint8_t* flags, const SCContourSet* set, const BSCLine* line,
                       const int32_t angles[2], BSCMesh meshes[2], int32_t boxWidth[2], int32_t boxHeight[2])
{
    const int64_t a = line->a, b = line->b, c = line->c;
    const bool steep = line->steep;
    if (steep ? !a : !b) return kBSCNoGeometry;
    const Pt P = steep ? Pt{-c / a, 0} : Pt{0, -c / b};
    const Pt Q = steep ? Pt{(-b * (h - 1) - c) / a, h - 1} : Pt{w - 1, (-a * (w - 1) - c) / b};
    PageFrame frame[2] = {
        {Turn(steep ? angles[0] : angles[0] - 90), Turn(-(steep ? angles[0] : angles[0] - 90)), 0, 0, 0, 0, 0, 0},
        {Turn(steep ? angles[1] + 180 : angles[1] + 90), Turn(-(steep ? angles[1] + 180 : angles[1] + 90)), 0, 0, 0, 0, 0, 0},
    };
    Pt top[2], bottom[2];
    for (int page = 0; page < 2; ++page) {
        PageFrame& f = frame[page];
        const Pt p = f.forward(P), q = f.forward(Q);
        BSCLine own;
        ikLineThroughPoints(int32_t(p.x), int32_t(p.y), int32_t(q.x), int32_t(q.y), &own);
        f.a = own.a, f.b = own.b, f.c = own.c;
        // A binding line that turns flat, or a page without contour points, gives no grid.
        if (!f.a || !Extent(page, w, flags, set, f)) return kBSCNoGeometry;
        top[page] = f.back({f.LineU(f.minV), f.minV});
        bottom[page] = f.back({f.LineU(f.maxV), f.maxV});
    }
    // The binding segment both pages share.
    Pt E, F;
    if (steep) {
        E = top[0].y < bottom[1].y ? top[0] : bottom[1];
        F = bottom[0].y > top[1].y ? bottom[0] : top[1];
    } else {
        E = top[0].x > bottom[1].x ? top[0] : bottom[1];
        F = bottom[0].x < top[1].x ? bottom[0] : top[1];
    }
    for (int page = 0; page < 2; ++page) {
        const PageFrame& f = frame[page];
        const int64_t vTop = f.forward(page ? F : E).y, vBottom = f.forward(page ? E : F).y;
        const int64_t tw = f.LineU(vTop) - f.minU, bw = f.LineU(vBottom) - f.minU, hh = vBottom - vTop;
        boxWidth[page] = int32_t((tw > bw ? tw : bw) + 1);
        boxHeight[page] = int32_t(hh + 1);
        for (int A = 0; A <= 16; ++A)
            for (int B = 0; B <= 16; ++B) {
                int ga, gb;
                Orient(steep, page, A, B, &ga, &gb);
                const int64_t u = ((16 - gb) * ((tw * ga) >> 4) + gb * ((bw * ga) >> 4)) >> 4;
                const int64_t v = (gb * hh) >> 4;
                const Pt at = f.back({u + f.minU, v + vTop});
                meshes[page].at(A, B) = {int32_t(at.x), int32_t(at.y)};
            }
    }
    return 0;
}
