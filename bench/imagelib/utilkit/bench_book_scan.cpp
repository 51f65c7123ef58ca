// Book-scan shadow removal (processing mode 1) on an A3 300-dpi spread, colour and gray,
// beside leptonica's pixBackgroundNormSimple on the same spread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/kit_pixels.h"
#include "tests/imagelib/utilkit/book_spreads.h"

#ifdef PELVOX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

// Two A4 pages side by side at 300 dpi, the gutter shadow reaching about half an inch.
const std::vector<uint8_t>& A3Spread(int channels)
{
    // One slot per channel count, filled on first request, so the index must stay within 0 to 3.
    // Both benchmarks fetch their spread before the timing loop, which keeps its generation out of
    // the measurement.
    static std::vector<uint8_t> spreads[4];
    std::vector<uint8_t>& s = spreads[channels];
    if (s.empty()) {
        Spread sp;
        sp.width = 4961, sp.height = 3508, sp.binding = 2480.5, sp.reach = 45, sp.channels = channels;
        s = MakeSpread(sp);
    }
    return s;
}

void BM_BookScanShadow(benchmark::State& state)
{
    const int channels = int(state.range(0)), mode = channels == 1 ? kKitGray : kKitRGB;
    const std::vector<uint8_t>& src = A3Spread(channels);
    // Input and output modes are equal, so a buffer of the source's size is used. It is allocated
    // once, outside the timed loop.
    uint8_t* out = static_cast<uint8_t*>(AllocateMemory(nullptr, src.size(), 0));
    for (auto _ : state) {
        // The call gets the address of this copy, so out still holds the pointer to free whatever
        // happens to dest.
        uint8_t* dest = out;
        uint32_t w = 0, h = 0;
        if (bscBookScanCorrection(src.data(), 4961, 3508, mode, mode, 300, kBSCShadow, &dest, &w, &h))
            state.SkipWithError("correction failed");
        benchmark::DoNotOptimize(dest);
    }
    FreeMemory(out);
}
BENCHMARK(BM_BookScanShadow)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_LEPTONICA
void BM_LeptonicaBackgroundNormSimple(benchmark::State& state)
{
    const int channels = int(state.range(0));
    const std::vector<uint8_t>& src = A3Spread(channels);
    // Leptonica keeps colour as one 32-bit word a pixel, hence 32 rather than 24 bits.
    PIX* pix = pixCreate(4961, 3508, channels == 1 ? 8 : 32);
    for (int y = 0; y < 3508; ++y)
        for (int x = 0; x < 4961; ++x) {
            // The source is interleaved without row padding: in colour, x = 2 on row 1 starts at
            // byte (4961 + 2) x 3 = 14889.
            const uint8_t* p = &src[(size_t(y) * 4961 + x) * channels];
            if (channels == 1)
                pixSetPixel(pix, x, y, p[0]);
            else
                composeRGBPixel(p[0], p[1], p[2], pixGetData(pix) + y * pixGetWpl(pix) + x);
        }
    for (auto _ : state) {
        // Each call returns a new image and leaves pix as it was, so the result is destroyed in
        // the loop and its allocation and release are part of the time.
        PIX* norm = pixBackgroundNormSimple(pix, nullptr, nullptr);
        benchmark::DoNotOptimize(norm);
        pixDestroy(&norm);
    }
    pixDestroy(&pix);
}
BENCHMARK(BM_LeptonicaBackgroundNormSimple)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
