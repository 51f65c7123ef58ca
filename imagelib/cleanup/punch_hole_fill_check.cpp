// Hole tests on the dark map of the second punch-hole path.
#include <algorithm>

#include "imagelib/cleanup/punch_hole_fill_path.h"

namespace {

// A view that does not own its pixels. Dark and Count read without a bounds check, so the caller
// must have made sure that the coordinates lie in the map.
struct DarkMap {
    const uint8_t* pixels;
    int w, h;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    bool Dark(int x, int y) const { return pixels[int64_t(y) * w + x] != 0; }
    // The offsets are steps in memory, dx + dy * width, so they fit only a map as wide as the one
    // the disc table was filled for.
    int Count(int x, int y, const int32_t* offsets, int n) const
    {
        const uint8_t* centre = pixels + int64_t(y) * w + x;
        int c = 0;
        for (int i = 0; i < n; ++i) c += centre[offsets[i]] != 0;
        return c;
    }
};

// Distance 6..40 to the first light pixel in the direction, 0 when none lies in the map.
int Extent(const DarkMap& map, int x, int y, int dx, int dy)
{
    // CrossIsDark has already found distances 1 to 5 dark, so the walk starts at 6 and a result of
    // 0 cannot be mistaken for a distance.
    for (int d = 6; d <= 40; ++d) {
        const int px = x + dx * d, py = y + dy * d;
        if (!map.Inside(px, py)) return 0;
        if (!map.Dark(px, py)) return d;
    }
    return 0;
}

// Reads 5 pixels away in four directions unchecked; fphrCheckHole first turns away centres nearer
// to the border than that.
bool CrossIsDark(const DarkMap& map, int x, int y)
{
    for (int d = 1; d <= 5; ++d)
        if (!map.Dark(x, y - d) || !map.Dark(x, y + d) || !map.Dark(x - d, y) || !map.Dark(x + d, y)) return false;
    return true;
}

// Counts columns of the 11 x 11 window, not pixels: a column with one light pixel weighs as much
// as one with eleven.
int ColumnsWithLight(const DarkMap& map, int x, int y)
{
    int columns = 0;
    for (int dx = -5; dx <= 5; ++dx)
        for (int dy = -5; dy <= 5; ++dy)
            if (!map.Dark(x + dx, y + dy)) {
                ++columns;
                break;
            }
    return columns;
}

// Clips the span to the map. A row outside the map counts as 0, as if it were light.
int DarkOnRow(const DarkMap& map, int y, int x0, int x1)
{
    int c = 0;
    if (y >= 0 && y < map.h)
        for (int x = std::max(0, x0); x <= std::min(map.w - 1, x1); ++x) c += map.Dark(x, y);
    return c;
}

int DarkOnColumn(const DarkMap& map, int x, int y0, int y1)
{
    int c = 0;
    if (x >= 0 && x < map.w)
        for (int y = std::max(0, y0); y <= std::min(map.h - 1, y1); ++y) c += map.Dark(x, y);
    return c;
}

bool Within(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Both sizes include the bounding light pixels. 25 x 33 passes as an upright oblong, while 25 x 29
// fits none of the four shapes.
bool KnownHoleSize(int w, int h)
{
    const bool square = std::abs(w - h) <= 2;
    return (square && Within(w, 14, 19) && Within(h, 14, 19)) || (square && Within(w, 22, 27) && Within(h, 22, 27)) ||
           (Within(w, 22, 27) && Within(h, 31, 36)) || (Within(w, 31, 36) && Within(h, 22, 27));
}

// A full list drops the hole and keeps its count, so FindHoles sees no growth and claims no area
// for it.
void Append(FPHRHole* list, int* count, const FPHRHole& hole)
{
    if (*count < kFphrListCapacity) list[(*count)++] = hole;
}

void CheckRectangle(const DarkMap& map, int x, int y, int up, int down, int left, int right, FPHRHoleLists* lists)
{
    const int w = left + right + 1, h = up + down + 1;
    if (w > 60 || h > 60) return;
    const int x0 = x - left, x1 = x + right, y0 = y - up, y1 = y + down;
    // Dark pixels on the box outline and on the lines just outside it, 4 * (w + h) readings in the
    // map's interior. The limit of 0.4 * (w + h) is a tenth of them: a 21 x 21 box has 168
    // readings and fails from 17 dark ones on.
    const int edge = DarkOnRow(map, y0, x0, x1) + DarkOnRow(map, y1, x0, x1) + DarkOnColumn(map, x0, y0, y1) +
                     DarkOnColumn(map, x1, y0, y1) + DarkOnRow(map, y0 - 1, x0, x1) + DarkOnRow(map, y1 + 1, x0, x1) +
                     DarkOnColumn(map, x0 - 1, y0, y1) + DarkOnColumn(map, x1 + 1, y0, y1);
    if (edge >= 0.4 * (w + h)) return;
    int inside = 0;
    for (int yy = y0 + 1; yy < y1; ++yy) inside += DarkOnRow(map, yy, x0 + 1, x1 - 1);
    // Extents are at least 6, so w and h are at least 13 and the area cannot be 0. A 25 x 25 box
    // has 529 inner pixels: 477 dark ones pass outright, and 424 are enough because the size is a
    // known one.
    const double area = double(w - 2) * (h - 2);
    if (inside > 0.9 * area || (inside > 0.8 * area && KnownHoleSize(w, h)))
        Append(lists->rectangles, &lists->rectangleCount,
               {x0, y0, x1, y1, w, h, inside / area, edge / (4.0 * (w + h))});
}

// A round hole of the table's radius centred on (x, y).
void CheckRound(const DarkMap& map, int x, int y, const FPHRDiscTable& t, double cornerLimit, double discLimit,
                FPHRHole* list, int* count)
{
    const int r = t.radius;
    // Keeps the whole square of side 2r + 1 inside the map, which the unchecked Count relies on.
    if (x <= r - 1 || y <= r - 1 || x > map.w - r - 1 || y > map.h - r - 1) return;
    // The corner offsets follow the two leading entries and the disc offsets.
    const int corner = map.Count(x, y, t.offsets + 2 + t.discCount, t.cornerCount);
    if (corner >= cornerLimit) return;
    const int disc = map.Count(x, y, t.offsets + 2, t.discCount);
    if (disc <= discLimit) return;
    const int side = 2 * r + 1;
    Append(list, count,
           {x - r, y - r, x + r, y + r, side, side, double(disc) / t.discCount, double(corner) / t.cornerCount});
}

}  // namespace

void fphrFillDiscTable(int radius, int mapW, int mapH, FPHRDiscTable* table)
{
    int32_t* o = table->offsets;
    o[0] = mapW - radius - 1;
    o[1] = mapH - radius - 1;
    int n = 2;
    // Two passes over the same square put the disc offsets first and the corner offsets behind
    // them, the order CheckRound indexes by.
    for (int inside = 1; inside >= 0; --inside)
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if ((dx * dx + dy * dy <= radius * radius) == bool(inside)) o[n++] = dx + dy * mapW;
    table->radius = radius;
    // Holds the whole square until the disc points are subtracted below. Radius 8 gives 289 - 197
    // = 92 corners, radius 12 gives 625 - 441 = 184.
    table->cornerCount = (2 * radius + 1) * (2 * radius + 1);
    table->discCount = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) table->discCount += dx * dx + dy * dy <= radius * radius;
    table->cornerCount -= table->discCount;
}

// The cheap tests near the centre come first. The three shape tests are independent, so one pixel
// can add a record to several lists.
void fphrCheckHole(int x, int y, const uint8_t* darkMap, int mapW, int mapH, const FPHRDiscTable& large,
                   const FPHRDiscTable& small, FPHRHoleLists* lists)
{
    const DarkMap map{darkMap, mapW, mapH};
    if (x < 5 || y < 5 || x + 5 >= mapW || y + 5 >= mapH) return;
    if (!CrossIsDark(map, x, y) || ColumnsWithLight(map, x, y) > 3) return;
    const int up = Extent(map, x, y, 0, -1), down = Extent(map, x, y, 0, 1);
    const int left = Extent(map, x, y, -1, 0), right = Extent(map, x, y, 1, 0);
    // A dark run that reaches the map's edge is the page outline, not a hole.
    if ((left && x - left == 0) || (right && x + right == mapW - 1) || (up && y - up == 0) ||
        (down && y + down == mapH - 1))
        return;
    if (up && down && left && right) CheckRectangle(map, x, y, up, down, left, right, lists);
    // The limits are shares of the table's counts: 18.4 is 0.2 of 92 corners, 157.6 is 0.8 of 197
    // disc points.
    if (Within(up, 7, 9) && Within(down, 7, 9) && Within(left, 7, 9) && Within(right, 7, 9))
        CheckRound(map, x, y, small, 18.4, 157.6, lists->smallRound, &lists->smallCount);
    const bool upLarge = Within(up, 11, 13), downLarge = Within(down, 11, 13);
    const bool leftLarge = Within(left, 11, 13), rightLarge = Within(right, 11, 13);
    // True when at least two of the four extents are in range, whichever they are, whereas the
    // small hole needs all four. The limits are 0.3 of 184 corners and 0.9 of 441 disc points.
    if ((upLarge || downLarge || (leftLarge && rightLarge)) && ((upLarge && downLarge) || leftLarge || rightLarge))
        CheckRound(map, x, y, large, 55.2, 396.9, lists->largeRound, &lists->largeCount);
}
