// Object skew from its borders beside leptonica's pixFindSkew, on a drawn frame of
// 4-pixel rules turned by a known angle. Counters give each one's error in degrees.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "imagelib/toolkit/form_line_skew.h"

namespace {

// Large enough for the turned frame: at 3 degrees it reaches about 618 pixels sideways and 381 up
// and down from the centre, against 850 and 550 available.
constexpr int32_t kW = 1700, kH = 1100;

// Label plane (1 ink, 128 paper) of a 1200 x 700 frame turned by degrees about its centre.
std::vector<uint8_t> Frame(double degrees, FLRObject* box)
{
    std::vector<uint8_t> px(size_t(kW) * kH, 128);
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    const double cx = kW / 2.0, cy = kH / 2.0;
    *box = {};
    // The box starts inside out, so the first ink pixel sets all four sides.
    box->iLeft = kW, box->iTop = kH, box->iRight = -1, box->iBottom = -1;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            // Each page pixel is turned back into the frame's own axes, which leaves no holes in
            // the rules as plotting turned points could. With y pointing down, a positive angle
            // turns the frame clockwise.
            const double u = c * (x - cx) + s * (y - cy), v = -s * (x - cx) + c * (y - cy);
            const bool inside = std::fabs(u) <= 600 && std::fabs(v) <= 350;
            const bool rule = inside && (std::fabs(u) > 596 || std::fabs(v) > 346);
            if (!rule) continue;
            px[size_t(y) * kW + size_t(x)] = 1;
            box->iLeft = std::min(box->iLeft, x), box->iRight = std::max(box->iRight, x);
            box->iTop = std::min(box->iTop, y), box->iBottom = std::max(box->iBottom, y);
        }
    box->iWidth = box->iRight - box->iLeft + 1;
    box->iHeight = box->iBottom - box->iTop + 1;
    return px;
}

// The consensus folded to the nearest axis, in degrees.
double OurSkew(const std::vector<uint8_t>& px, const FLRObject& box)
{
    // The estimates from the object's borders are merged into consensus angles in thousandths of a
    // degree, of which the first is used.
    double est[kFlrMaxEstimates];
    int32_t n = 0, angles[kFlrMaxEstimates], count = 0;
    flrBorderEdgeAngles(px.data(), kW, kH, 300, &box, 1, est, sizeof(est), &n);
    flrConsensusAngle(est, n, angles, &count);
    // Horizontal and vertical borders differ by 90 degrees, so whole quarter turns are dropped:
    // 178500 leaves 88500, which is above 45000 and becomes -1500, or -1.5 degrees.
    int32_t a = angles[0] % 90000;
    if (a > 45000) a -= 90000;
    if (a < -45000) a += 90000;
    return a / 1000.0;
}

// The caller owns the returned image and must release it with pixDestroy.
PIX* ToPix(const std::vector<uint8_t>& px)
{
    PIX* pix = pixCreate(kW, kH, 1);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (px[size_t(y) * kW + size_t(x)] == 1) pixSetPixel(pix, x, y, 1);
    return pix;
}

void BM_FormLineSkew(benchmark::State& state)
{
    // Benchmark arguments are whole numbers, so they carry tenths of a degree: 5 means 0.5.
    const double degrees = state.range(0) / 10.0;
    FLRObject box;
    const std::vector<uint8_t> px = Frame(degrees, &box);
    double got = 0;
    for (auto _ : state) benchmark::DoNotOptimize(got = OurSkew(px, box));
    // Magnitudes are compared, so the sign convention of either library does not matter: -1.5 for
    // a frame turned by 1.5 counts as no error.
    state.counters["error_deg"] = std::fabs(std::fabs(got) - degrees);
}

void BM_LeptonicaFindSkew(benchmark::State& state)
{
    const double degrees = state.range(0) / 10.0;
    FLRObject box;
    // Drawing and conversion happen before the loop, so the timing covers the skew search alone.
    PIX* pix = ToPix(Frame(degrees, &box));
    l_float32 angle = 0, confidence = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pixFindSkew(pix, &angle, &confidence));
    state.counters["error_deg"] = std::fabs(std::fabs(angle) - degrees);
    state.counters["confidence"] = confidence;
    pixDestroy(&pix);
}

}  // namespace

BENCHMARK(BM_FormLineSkew)->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMicrosecond);
// Same angles as above, so the two results pair up row by row.
BENCHMARK(BM_LeptonicaFindSkew)->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
