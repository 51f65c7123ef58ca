// Book-scan mesh helpers (see book_scan_mesh_tools.h).
#include "imagelib/utilkit/book_scan_mesh_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Builds and draws grids of 17 x 17 nodes and fills per-column tables from curves. The page grid
// depends on a fixed order: the edge reaching further right is sampled first, the corners are
// pinned, the other edge is spaced out from its end corner using the first edge's x values, and
// the inner rows are blended last. Drawing walks the nodes and clips pixel by pixel. The functions
// share no state; results go into the caller's image, table or mesh.
void drawSegment(uint8_t* image, int32_t width, int32_t height, SCPoint from, SCPoint to, const uint8_t colour[3])
{
    const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
    // One step per pixel along the longer axis leaves no gaps: (0, 0) to (4, 2) visits y = 0, 0,
    // 1, 1. Equal ends make n zero, so the divisions by n are not reached.
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    for (int64_t k = 0; k < n; ++k) {
        const int64_t x = from.x + k * dx / n, y = from.y + k * dy / n;
        if (x < 0 || y < 0 || x >= width || y >= height)
            continue;
        uint8_t* p = image + (y * width + x) * 3;
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
    }
}

// An edge of the page: a cubic from (sx, sy) to (ex, ey), flat at `flat` left of sx.
struct CubicEdge {
    int32_t sx, sy, ex, ey, flat;

    int32_t y(int32_t x) const
    {
        if (x < sx || ex == sx)
            return x < sx ? flat : sy;
        // Scales the cubic to meet ey at ex: from (0, 0) to (16, 64), k is 1/64 and x = 8 gives y
        // = 8. The test above keeps the divisor from being zero.
        const double k = double(ey - sy) / std::pow(double(ex - sx), 3);
        return int32_t(k * std::pow(double(x - sx), 3) + sy);
    }
    // Height above (or below) the flat line, weighted as the search measures it.
    int64_t depth(int32_t yValue) const { return int64_t(std::llabs(int64_t(yValue) - flat)) * 1985 / 1024; }
};

// Step 2: the edge that ends further left. Its nodes left of its curve's start take the
// other edge's x on the flat line; from the first node at or past the start, nodes 15
// down to that one are spaced along the curve towards its end node.
void placeShorterEdge(BSCMesh* mesh, int b, int other, const CubicEdge& e)
{
    int first = 0;
    while (first < 16 && mesh->at(first, other).x < e.sx) {
        mesh->at(first, b) = {mesh->at(first, other).x, e.flat};
        ++first;
    }
    // At 16 the nodes 0 to 15 already lie on the flat line; at 0 there is no node first - 1 to
    // serve as anchor.
    if (first < 1 || first > 15)
        return;
    const int32_t anchor = mesh->at(first - 1, b).x;
    for (int j = 15, g = 16 - first; j >= first; --j, --g) {
        const SCPoint next = mesh->at(j + 1, b);
        // One of the g + 1 equal steps left between next and the anchor: next.x = 100, anchor = 20
        // and g = 3 give 80, so limit is 20. Node 16 must be set before the first pass.
        const int32_t aim = (g * next.x + anchor) / (g + 1);
        const int64_t limit = int64_t(next.x) - aim;
        const auto distance = [&](int32_t x) {
            const int64_t ddx = int64_t(next.x) - x, ddy = int64_t(next.y) - e.y(x);
            const int64_t ddz = e.depth(next.y) - e.depth(e.y(x));
            return int64_t(std::sqrt(double(ddx * ddx + ddy * ddy + ddz * ddz)));
        };
        int32_t lo = e.sx, hi = std::max(e.sx, next.x);
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            // Finds the leftmost x whose distance along y and depth as well as x stays within
            // limit; on a slope that lies right of aim. The bisection needs the distance to shrink
            // as x moves right.
            if (distance(mid) <= limit)
                hi = mid;
            else
                lo = mid + 1;
        }
        const int32_t x = std::max(lo, aim);
        mesh->at(j, b) = {x, e.y(x)};
    }
}

}  // namespace

void bscDrawMesh(uint8_t* image, int32_t width, int32_t height, const BSCMesh* mesh, uint8_t c0, uint8_t c1,
                 uint8_t c2)
{
    if (!image || !mesh || width <= 0 || height <= 0)
        return;
    const uint8_t colour[3] = {c0, c1, c2};
    for (int b = 0; b <= 16; ++b)
        for (int a = 1; a <= 16; ++a)
            drawSegment(image, width, height, mesh->at(a - 1, b), mesh->at(a, b), colour);
    for (int a = 0; a <= 16; ++a)
        for (int b = 0; b < 16; ++b)
            drawSegment(image, width, height, mesh->at(a, b), mesh->at(a, b + 1), colour);
}

void bscCurveTable(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* table)
{
    if (!table || x0 < 0)
        return;
    for (int32_t j = 0; j <= x0; ++j)
        table[j] = y0;
    int32_t prevX = x0;
    for (int i = 1; i <= 32; ++i) {
        // Two rounds of linear blending at t = i/32, in 64 bits: (0, 0), (16, 0), (32, 32) at i =
        // 16 give (16, 8). At i = 32 the result is exactly (x2, y2).
        const int64_t x01 = (int64_t(x0) * (32 - i) + int64_t(x1) * i) >> 5;
        const int64_t x12 = (int64_t(x1) * (32 - i) + int64_t(x2) * i) >> 5;
        const int64_t y01 = (int64_t(y0) * (32 - i) + int64_t(y1) * i) >> 5;
        const int64_t y12 = (int64_t(y1) * (32 - i) + int64_t(y2) * i) >> 5;
        const auto x = int32_t(((32 - i) * x01 + i * x12) >> 5);
        const auto y = int32_t(((32 - i) * y01 + i * y12) >> 5);
        // A control point beyond x2 can push samples past the end, so this test also keeps writes
        // inside the table.
        if (x <= prevX || x > x2)
            continue;  // a sample that does not move right fills nothing
        for (int32_t j = prevX + 1; j < x; ++j)
            table[j] = int32_t((int64_t(x - j) * table[prevX] + int64_t(j - prevX) * y) / (x - prevX));
        table[x] = y;
        prevX = x;
    }
}

void bscCurvedMesh(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                   int32_t height, BSCMesh* mesh)
{
    if (!mesh || height <= 0)
        return;
    const CubicEdge top{ax, ay, bx, by, 0}, bottom{cx, cy, dx, dy, height - 1};
    // Step 1: the edge that ends further right, sampled evenly along x.
    const bool bottomLonger = bx < dx;
    const CubicEdge& longer = bottomLonger ? bottom : top;
    const int lb = bottomLonger ? 16 : 0, sb = bottomLonger ? 0 : 16;
    for (int a = 0; a <= 16; ++a) {
        const int32_t x = int32_t((int64_t(longer.ex) * a) >> 4);
        mesh->at(a, lb) = {x, longer.y(x)};
    }
    // The corners replace the sampled values, and the end corner of the shorter edge is where
    // placeShorterEdge starts.
    mesh->at(0, 0) = {0, 0};
    mesh->at(16, 0) = {bx, by};
    mesh->at(0, 16) = {0, height - 1};
    mesh->at(16, 16) = {dx, dy};
    placeShorterEdge(mesh, sb, lb, bottomLonger ? top : bottom);
    for (int b = 1; b < 16; ++b)
        mesh->at(0, b) = {0, int32_t((int64_t(height - 1) * b) >> 4)};
    // Step 3: the inner nodes between the two edges.
    const auto mix = [](SCPoint p, SCPoint q, int wp, int wq, int total) {
        return SCPoint{int32_t((int64_t(wp) * p.x + int64_t(wq) * q.x) / total),
                       int32_t((int64_t(wp) * p.y + int64_t(wq) * q.y) / total)};
    };
    // With y growing downwards, both edges here run level or inwards towards their right ends. Row
    // 8 is then held level at half height, and each half is blended separately.
    if (dy <= cy && ay <= by) {
        const int32_t middleY = mesh->at(0, 8).y;
        for (int a = 1; a <= 16; ++a)
            mesh->at(a, 8) = {int32_t(((int64_t(mesh->at(a, 0).x) + mesh->at(a, 16).x) * 8) >> 4), middleY};
        for (int a = 0; a <= 16; ++a) {
            // Weights are eighths: at b = 2, a top y of 40 and a middle y of 800 give (6 x 40 + 2
            // x 800) / 8 = 230.
            for (int b = 1; b <= 7; ++b)
                mesh->at(a, b) = mix(mesh->at(a, 0), mesh->at(a, 8), 8 - b, b, 8);
            for (int b = 9; b <= 15; ++b)
                mesh->at(a, b) = mix(mesh->at(a, 8), mesh->at(a, 16), 16 - b, b - 8, 8);
        }
    } else {
        for (int a = 0; a <= 16; ++a)
            for (int b = 1; b <= 15; ++b) {
                const SCPoint p = mesh->at(a, 0), q = mesh->at(a, 16);
                mesh->at(a, b) = {int32_t((int64_t(16 - b) * p.x + int64_t(b) * q.x) >> 4),
                                  int32_t((int64_t(16 - b) * p.y + int64_t(b) * q.y) >> 4)};
            }
    }
}
