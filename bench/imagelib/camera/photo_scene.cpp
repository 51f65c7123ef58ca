/*
 * Renders a synthetic page photo by inverse mapping: the scene's corners fix a page-to-photo map,
 * its inverse takes each photo pixel back to page coordinates, and that position chooses between
 * page ink and desk texture. The edge measures take a corner quad in the order top-left,
 * top-right, bottom-right, bottom-left, while the middle-row angle rebuilds the forward map from
 * the scene.
 */
#include "photo_scene.h"

#include <cmath>
#include <utility>

namespace {

using Map = std::array<double, 9>;  // row-major, last entry 1

// The map taking the unit page corners (0,0) (w,0) (w,h) (0,h) onto `to`: eight
// equations solved by Gaussian elimination with partial pivoting.
Map MapFromCorners(double w, double h, const std::array<PhotoPoint, 4>& to)
{
    const PhotoPoint from[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double u = from[i].x, v = from[i].y, x = to[i].x, y = to[i].y;
        // Multiplying x = (m0 u + m1 v + m2) / (m6 u + m7 v + 1) by its denominator makes it
        // linear in the eight unknowns; column 8 holds the right-hand side.
        const double rx[9] = {u, v, 1, 0, 0, 0, -u * x, -v * x, x};
        const double ry[9] = {0, 0, 0, u, v, 1, -u * y, -v * y, y};
        for (int j = 0; j < 9; ++j) a[2 * i][j] = rx[j], a[2 * i + 1][j] = ry[j];
    }
    for (int c = 0; c < 8; ++c) {
        // The swap is needed at once: corner (0,0) gives a first row starting with 0, which would
        // otherwise be the divisor.
        int p = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[p], a[c]);
        // Clearing the column above the pivot as well as below leaves a diagonal system, so no
        // back substitution follows.
        for (int r = 0; r < 8; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int j = c; j < 9; ++j) a[r][j] -= f * a[c][j];
        }
    }
    Map m{};
    for (int i = 0; i < 8; ++i) m[i] = a[i][8] / a[i][i];
    m[8] = 1;
    return m;
}

Map Inverse(const Map& m)
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    // Cofactors of the first row, used for both the determinant and the inverse. The result's last
    // entry need not be 1, since Apply divides by z and any common scale cancels.
    const double A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    return {A / det, (c * h - b * i) / det, (b * f - c * e) / det, B / det, (a * i - c * g) / det,
            (c * d - a * f) / det, C / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

PhotoPoint Apply(const Map& m, double u, double v)
{
    const double z = m[6] * u + m[7] * v + m[8];
    return {(m[0] * u + m[1] * v + m[2]) / z, (m[3] * u + m[4] * v + m[5]) / z};
}

// Page corners: the top edge pulled in by the keystone, then turned about the photo's centre.
std::array<PhotoPoint, 4> Corners(const PhotoScene& s)
{
    // The inset comes off both ends of the top edge: keystone 0.1 on a 3000-wide page gives 150 a
    // side, leaving 2700.
    const double hw = s.pageW / 2.0, hh = s.pageH / 2.0, in = s.keystone * hw;
    const PhotoPoint flat[4] = {{-hw + in, -hh}, {hw - in, -hh}, {hw, hh}, {-hw, hh}};
    const double r = s.degrees * M_PI / 180, c = std::cos(r), n = std::sin(r);
    std::array<PhotoPoint, 4> q;
    for (int i = 0; i < 4; ++i)
        q[i] = {s.photoW / 2.0 + c * flat[i].x - n * flat[i].y, s.photoH / 2.0 + n * flat[i].x + c * flat[i].y};
    return q;
}

uint8_t Desk(int desk, int32_t x, int32_t y)
{
    if (desk == 0) return uint8_t(60 + ((x * 7 + y * 13) % 23));
    const double grain = std::sin(x * 0.021 + 4 * std::sin(y * 0.004)) * 22;
    return uint8_t(std::lround(95 + grain + ((x * 31 + y * 17) % 11)));
}

uint8_t PageInk(const PhotoScene& s, double u, double v)
{
    // Rows repeat every 60 units with 18 of ink, broken into 30-wide marks every 37, inside a
    // 200-unit margin.
    const bool text = u > 200 && u < s.pageW - 200 && v > 200 && v < s.pageH - 200 && int(v) % 60 < 18 &&
                      int(u) % 37 < 30;
    return text ? 30 : 228;
}

double Degrees(PhotoPoint a, PhotoPoint b) { return std::atan2(b.y - a.y, b.x - a.x) * 180 / M_PI; }
double Length(PhotoPoint a, PhotoPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

Photo MakePhoto(const PhotoScene& s)
{
    Photo p;
    p.corners = Corners(s);
    const Map back = Inverse(MapFromCorners(s.pageW, s.pageH, p.corners));
    p.gray.resize(size_t(s.photoW) * s.photoH);
    for (int32_t y = 0; y < s.photoH; ++y)
        for (int32_t x = 0; x < s.photoW; ++x) {
            const PhotoPoint uv = Apply(back, x, y);
            const bool onPage = uv.x >= 0 && uv.y >= 0 && uv.x < s.pageW && uv.y < s.pageH;
            p.gray[size_t(y) * s.photoW + x] = onPage ? PageInk(s, uv.x, uv.y) : Desk(s.desk, x, y);
        }
    return p;
}

double MeanEdgeDegrees(const std::array<PhotoPoint, 4>& q)
{
    // Left and right edges are measured downwards, so an unturned page gives 90 for them. Turns
    // should stay below 90 degrees, because atan2 wraps at 180.
    return (Degrees(q[0], q[1]) + Degrees(q[3], q[2]) + Degrees(q[0], q[3]) - 90 + Degrees(q[1], q[2]) - 90) / 4;
}

double MeanWidth(const std::array<PhotoPoint, 4>& q) { return (Length(q[0], q[1]) + Length(q[3], q[2])) / 2; }
double MeanHeight(const std::array<PhotoPoint, 4>& q) { return (Length(q[0], q[3]) + Length(q[1], q[2])) / 2; }

double MiddleRowDegrees(const PhotoScene& s)
{
    // A projective map keeps straight lines straight, so two points on the row are enough for its
    // angle.
    const Map m = MapFromCorners(s.pageW, s.pageH, Corners(s));
    return Degrees(Apply(m, s.pageW * 0.25, s.pageH / 2.0), Apply(m, s.pageW * 0.75, s.pageH / 2.0));
}
