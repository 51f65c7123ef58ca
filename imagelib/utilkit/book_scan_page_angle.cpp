// The angle of each page of a book scan: the turn, in whole degrees, under which the
// page's contour points pile up most in one column and one row.
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan_dewarp.h"
#include "imagelib/utilkit/book_scan_job.h"

namespace {

// Contours clear of the outer 1/64 and far enough from the binding line to judge by.
bool Qualifies(const SCContour& c, int32_t w, int32_t h, const BSCLine& l, int64_t least)
{
    // For w = 6400 the box must lie within x = 100 to 6300.
    if (c.minX < (w >> 6) || c.maxX > ((int64_t(w) * 63) >> 6) || c.minY < (h >> 6) ||
        c.maxY > ((int64_t(h) * 63) >> 6))
        return false;
    for (const int64_t x : {c.minX, c.maxX})
        for (const int64_t y : {c.minY, c.maxY})
            if (std::llabs(l.a * x + l.b * y + l.c) < least) return false;
    return true;
}

}  // namespace

int32_t bscPageAngle(int32_t w, int32_t h, const BSCLine* line, const SCContourSet* set, int32_t angles[2])
{
    angles[0] = angles[1] = 0;
    const BSCLine& l = *line;
    // The line's value at (0, 0) is c, so its sign marks the side of the image origin; that side
    // is page 0.
    const int64_t side = l.c > 0 ? 1 : -1;
    // The line's value is the distance times the length of (a, b). Scaling the threshold by that
    // length avoids a division: w = 600 and h = 1000 demand 200 pixels.
    const int64_t least = int64_t(double(int64_t(w) + h) * std::sqrt(double(l.a) * l.a + double(l.b) * l.b) * 0.125);
    // Turned coordinates can be negative but stay within the diagonal, so R serves as the zero
    // position: 300 x 400 gives R = 501 and profiles of 1002 entries.
    const int64_t R = int64_t(std::sqrt(double(w) * w + double(h) * h)) + 1;
    int32_t* profile[4] = {};
    bool ok = true;
    // The allocation stands before && ok, so it is still tried after an earlier one failed.
    for (auto& p : profile) ok = (p = static_cast<int32_t*>(bscAllocate(uint64_t(2 * R), sizeof(int32_t)))) && ok;
    if (!ok) {
        for (auto* p : profile) FreeMemory(p);
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    int64_t best[2] = {0, 0};
    for (int theta = -45; theta < 45; ++theta) {
        const double rad = theta * M_PI / 180.0;
        const double s = theta == -45 ? -0.7071067811865475 : std::sin(rad);
        const double co = theta == -45 ? 0.7071067811865476 : std::cos(rad);
        const int64_t sn = int64_t(s * 1024.0), cs = int64_t(co * 1024.0);
        for (auto* p : profile)
            for (int64_t i = 0; i < 2 * R; ++i) p[i] = 0;
        for (int64_t k = 0; k < set->outerCount; ++k) {
            const SCContour& c = set->outer[k];
            if (!Qualifies(c, w, h, l, least)) continue;
            const int page = (l.a * c.centerX + l.b * c.centerY + l.c) * side > 0 ? 0 : 1;
            int32_t *px = profile[2 * page], *py = profile[2 * page + 1];
            for (int64_t i = 0; i < c.count; ++i) {
                const int64_t x = c.points[i].x, y = c.points[i].y;
                // The shift rounds down: at -45 degrees sn = -724 and cs = 724, so point (100, 50)
                // counts at u = R + 106 and v = R - 36.
                const int64_t u = R + ((cs * x - sn * y) >> 10), v = R + ((sn * x + cs * y) >> 10);
                if (u >= 0 && u < 2 * R) ++px[u];
                if (v >= 0 && v < 2 * R) ++py[v];
            }
        }
        for (int page = 0; page < 2; ++page) {
            int32_t topX = 0, topY = 0;
            for (int64_t i = 0; i < 2 * R; ++i) {
                if (profile[2 * page][i] > topX) topX = profile[2 * page][i];
                if (profile[2 * page + 1][i] > topY) topY = profile[2 * page + 1][i];
            }
            // The strict comparison keeps the lowest angle on a tie, and leaves 0 for a page
            // without qualifying contours.
            if (int64_t(topX) + topY > best[page]) best[page] = int64_t(topX) + topY, angles[page] = theta;
        }
    }
    for (auto* p : profile) FreeMemory(p);
    return 0;
}
