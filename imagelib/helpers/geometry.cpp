// Trigonometry in degrees, centroids, comparators and the largest and smallest of three.
#include "imagelib/helpers/geometry.h"

#include <algorithm>
#include <cmath>

#include "imagelib/services/result_codes.h"

namespace {

// Feeds degree angles to the C++ library's radian functions, averages point coordinates and orders
// elements for sorting. The two list centroids share one summing pass and differ in how they
// divide, while the array centroid runs its own loop because a count, not a null link, ends its
// input. The exported comparators are instances of templates picked by element type and direction.
// Nothing is kept between calls.
double Radians(double degrees)
{
    // The constant is a quarter of pi, the radians in 45 degrees, so 90 gives about 1.5708.
    // Regrouping the arithmetic could change the last bits of results.
    return degrees * 0.7853981633974483 / 45;
}

struct Sums {
    // 64 bits wide, since two large 32-bit coordinates can already exceed the 32-bit range.
    int64_t x = 0, y = 0;
    int32_t count = 0;
};

Sums SumList(const PointNode* node)
{
    Sums s;
    // An empty list leaves count at 0, so callers must rule it out before dividing.
    for (; node; node = node->next) {
        s.x += node->x;
        s.y += node->y;
        ++s.count;
    }
    return s;
}

template <typename T>
int Ascending(const void* a, const void* b)
{
    // Comparing instead of subtracting avoids overflow for pairs such as INT32_MIN and INT32_MAX.
    return *static_cast<const T*>(a) < *static_cast<const T*>(b) ? -1 : 1;
}

template <typename T>
int Descending(const void* a, const void* b)
{
    // The operands are swapped instead of negating Ascending, which would turn the 1 for equal
    // values into -1.
    return *static_cast<const T*>(b) < *static_cast<const T*>(a) ? -1 : 1;
}

// Doubles: an unordered pair (a NaN) answers -1 in either order.
template <bool Up>
int CompareDoubles(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    // Must come first: both < tests are false for a NaN, which would give 1.
    if (std::isunordered(x, y)) return -1;
    return (Up ? x < y : y < x) ? -1 : 1;
}

}  // namespace

double TanDeg(double degrees) { return std::tan(Radians(degrees)); }
double SinDeg(double degrees) { return std::sin(Radians(degrees)); }
double CosDeg(double degrees) { return std::cos(Radians(degrees)); }

int32_t PointListCentroid(const PointNode* first, double* means)
{
    // Refusing an empty list here guarantees a count of at least 1 for the divisions below.
    if (!first || !means) return int32_t(ERR_NULLDESCRIPTOR);
    const Sums s = SumList(first);
    means[0] = double(s.x) / s.count;
    means[1] = double(s.y) / s.count;
    return s.count;
}

int32_t PointArrayCentroid(const PointXY* points, int32_t count, double* means)
{
    if (!points || !means) return int32_t(ERR_NULLDESCRIPTOR);
    if (count < 1) return int32_t(ERR_ILLEGALDATA);
    int64_t x = 0, y = 0;
    for (int32_t i = 0; i < count; ++i) {
        x += points[i].x;
        y += points[i].y;
    }
    means[0] = double(x) / count;
    means[1] = double(y) / count;
    return count;
}

int32_t PointListCentroidInt(const PointNode* first, int32_t* means)
{
    if (!first || !means) return int32_t(ERR_NULLDESCRIPTOR);
    const Sums s = SumList(first);
    // Integer division: a sum of -3 over 2 points gives -1, where PointListCentroid gives -1.5. A
    // mean lies between the smallest and largest coordinate, so the narrowing loses nothing.
    means[0] = int32_t(s.x / s.count);
    means[1] = int32_t(s.y / s.count);
    return s.count;
}

int32_t MaxOfThree(int32_t a, int32_t b, int32_t c) { return std::max({a, b, c}); }
int32_t MinOfThree(int32_t a, int32_t b, int32_t c) { return std::min({a, b, c}); }

int CompareByteAscending(const void* a, const void* b) { return Ascending<uint8_t>(a, b); }
int CompareByteDescending(const void* a, const void* b) { return Descending<uint8_t>(a, b); }
int CompareIntAscending(const void* a, const void* b) { return Ascending<int32_t>(a, b); }
int CompareIntDescending(const void* a, const void* b) { return Descending<int32_t>(a, b); }
int CompareDoubleAscending(const void* a, const void* b) { return CompareDoubles<true>(a, b); }
int CompareDoubleDescending(const void* a, const void* b) { return CompareDoubles<false>(a, b); }
