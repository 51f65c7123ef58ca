// Integer resampling, 2x2 eigen-analysis and point lists.
#include <cmath>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/geometry_helpers.h"

// Interpolates k samples to m positions, then rescales so the largest becomes target. With in =
// {10, 20}, m = 4, factor 1 and target 100 the first loop yields 40, 60, 80, 60 and the result is
// 50, 75, 100, 75.
ZRResult zrResampleToInt(int32_t* out, int32_t m, int32_t target, const double* in, int32_t k,
                         int32_t factor)
{
    if (!out || !in || m <= 0 || k <= 0) return ZR_ERR_PARAM;
    // The modulo wraps the neighbour of the last sample round to the first, which keeps h + 1 in
    // range below.
    auto scaled = [&](int64_t i) { return int64_t(factor * in[i % k]); };
    int64_t largest = 0;
    for (int32_t i = 0; i < m; ++i) {
        int64_t v;
        if (m == k) {
            v = scaled(i);
        } else {
            // w is the right neighbour's weight in m-ths; the sum stays undivided by m because the
            // final scaling cancels that factor.
            const int64_t pos = int64_t(i) * k, h = pos / m, w = pos % m;
            v = w * scaled(h + 1) + (m - w) * scaled(h);
        }
        out[i] = int32_t(v);
        if (i == 0 || out[i] > largest) largest = out[i];
    }
    if (largest == 0) return ZR_SUCCESS;  // nothing to scale by
    for (int32_t i = 0; i < m; ++i) out[i] = int32_t(int64_t(target) * out[i] / largest);
    return ZR_SUCCESS;
}

ZRResult zrEigenValues2x2(const double m[4], double* larger, double* smaller)
{
    if (!m || !larger || !smaller || m[1] != m[2]) return ZR_ERR_PARAM;
    // With m[1] == m[2] this is the root of a sum of squares, so it is real: {2, 1, 1, 2} gives d
    // = 2 and the values 3 and 1.
    const double d = std::sqrt((m[0] - m[3]) * (m[0] - m[3]) + 4 * m[1] * m[1]);
    *larger = (m[0] + m[3] + d) / 2;
    *smaller = (m[0] + m[3] - d) / 2;
    return ZR_SUCCESS;
}

ZRResult zrEigenVectors2x2(const double m[4], double first[2], double second[2], double value1,
                           double value2)
{
    if (!m || !first || !second || m[1] != m[2]) return ZR_ERR_PARAM;
    // A diagonal matrix has the axes as eigenvectors, the larger entry's first. The general
    // formula could divide by a zero length here.
    if (m[1] == 0) {
        const bool xFirst = m[0] >= m[3];
        first[0] = xFirst ? 1 : 0;
        first[1] = xFirst ? 0 : 1;
        second[0] = xFirst ? 0 : 1;
        second[1] = xFirst ? 1 : 0;
        return ZR_SUCCESS;
    }
    // The vector solves the first row of the eigen equation; its length is at least |m[1]|, hence
    // not zero.
    auto unit = [&](double value, double v[2]) {
        v[0] = m[1];
        v[1] = value - m[0];
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        v[0] /= length;
        v[1] /= length;
    };
    unit(value1, first);
    unit(value2, second);
    return ZR_SUCCESS;
}

ZRPointNode* zrPointListFromArray(const ZRPoint* points, int32_t n)
{
    if (!points || n <= 0) return nullptr;
    ZRPointNode* first = nullptr;
    ZRPointNode** at = &first;
    for (int32_t i = 0; i < n; ++i) {
        auto* node = static_cast<ZRPointNode*>(AllocateMemory(nullptr, sizeof(ZRPointNode), 0));
        if (!node) {
            zrFreePointList(&first);
            return nullptr;
        }
        node->x = points[i].x;
        node->y = points[i].y;
        // Ended before it is linked, so a partial list can be walked and freed when a later
        // allocation fails.
        node->next = nullptr;
        *at = node;
        at = &node->next;
    }
    return first;
}

void zrFreePointList(ZRPointNode** list)
{
    if (!list) return;
    for (ZRPointNode* node = *list; node;) {
        ZRPointNode* next = node->next;
        FreeMemory(node);
        node = next;
    }
    *list = nullptr;
}
