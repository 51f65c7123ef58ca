// Drop-plane distances: the pixels go through in short runs, split into channel arrays,
// so that the plane loops work on many pixels at once.
#include "imagelib/colour/drop_colour_distance.h"

#include <algorithm>
#include <cstdlib>

// Measures how far colours lie from a set of planes and keeps the smallest distance, capped at the
// clamp. Distance does this for one pixel; DropDistances does the same sum for a stretch of
// pixels, choosing between an AVX2 and a plain build of the shared loop DistanceRuns. The planes
// are only read, and the results go to an array, a histogram or both.
int DropPlanes::Distance(const uint8_t* px) const
{
    int best = clamp;
    for (int i = 0; i < count; ++i) {
        const DropPlane& p = plane[i];
        const int v = std::abs((p.n[0] * px[0] + p.n[1] * px[1] + p.n[2] * px[2] - p.c) >> 10);
        best = std::min(best, v);
    }
    return best;
}

namespace {

// Forced inline so that the body is compiled inside each caller, with AVX2 instructions allowed in
// one of them; Step is a constant there.
template <int Step>
inline __attribute__((always_inline)) void DistanceRuns(const DropPlanes& planes, const uint8_t* first,
                                                        uint64_t pixels, uint16_t* distance, uint32_t* hist)
{
    constexpr int kRun = 256;
    int32_t r[kRun], g[kRun], b[kRun], best[kRun];
    for (uint64_t at = 0; at < pixels; at += kRun) {
        // The last run may be short: 600 pixels go through as 256, 256 and 88.
        const int m = int(std::min<uint64_t>(kRun, pixels - at));
        const uint8_t* p = first + at * Step;
        for (int i = 0; i < m; ++i)
            r[i] = p[i * Step], g[i] = p[i * Step + 1], b[i] = p[i * Step + 2], best[i] = planes.clamp;
        for (int k = 0; k < planes.count; ++k) {
            const int n0 = planes.plane[k].n[0], n1 = planes.plane[k].n[1], n2 = planes.plane[k].n[2];
            const int c = planes.plane[k].c;
            for (int i = 0; i < m; ++i) {
                // The shift rounds down before the sign is dropped, as in Distance: a sum of 1500
                // gives 1, but -1500 gives -2 and so 2.
                const int s = (n0 * r[i] + n1 * g[i] + n2 * b[i] - c) >> 10;
                const int v = s < 0 ? -s : s;
                best[i] = best[i] < v ? best[i] : v;
            }
        }
        if (distance)
            for (int i = 0; i < m; ++i) distance[at + uint64_t(i)] = uint16_t(best[i]);
        // best starts at the clamp and can only shrink, so no bin past it is touched; without
        // planes all pixels land in bin clamp.
        if (hist)
            for (int i = 0; i < m; ++i) ++hist[best[i]];
    }
}

void DistancesPortable(const DropPlanes& planes, const uint8_t* first, int step, uint64_t pixels, uint16_t* distance,
                       uint32_t* hist)
{
    step == 3 ? DistanceRuns<3>(planes, first, pixels, distance, hist)
              : DistanceRuns<4>(planes, first, pixels, distance, hist);
}

__attribute__((target("avx2"))) void DistancesAvx2(const DropPlanes& planes, const uint8_t* first, int step,
                                                   uint64_t pixels, uint16_t* distance, uint32_t* hist)
{
    step == 3 ? DistanceRuns<3>(planes, first, pixels, distance, hist)
              : DistanceRuns<4>(planes, first, pixels, distance, hist);
}

}  // namespace

void DropDistances(const DropPlanes& planes, const uint8_t* first, int step, uint64_t pixels, uint16_t* distance,
                   uint32_t* hist)
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        DistancesAvx2(planes, first, step, pixels, distance, hist);
    else
        DistancesPortable(planes, first, step, pixels, distance, hist);
}
