// DeskewCropCont and GetDeskewCropContImage on an A4 300-dpi colour side fed in 128-line
// strips, as bench_page_entries feeds the engine's entries: on the plain engine and
// through the carrier-sheet layer.
// ImageMagick's deskew and trim of the same page runs beside them (bench_page_entries).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "imagelib/interface/services/allocator.h"
#include "imagelib/interface/services/library_state.h"
#include "imagelib/jpegcrop/crop_engine_calls.h"

namespace {

constexpr int kStrip = 128;

const A4ColourSide& Side()
{
    static const A4ColourSide side;
    return side;
}

NIDATA StripRecord(uint8_t autoCrop)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = kModeRGB;
    in.BitsPerPixel = 24;
    in.SamplePerPixel = 3;
    in.Pixel = A4ColourSide::kWidth;
    in.Line = kStrip;
    in.BytesPerLine = uint32_t(A4ColourSide::kWidth * 3);
    in.XRes = in.YRes = A4ColourSide::kRes;
    in.CurPages = 1;
    in.BackgroundColor = 255;
    ni.OutImage.OutMode = kModeRGB;
    ni.OutImage.AutoCrop = autoCrop;
    ni.OutImage.Rotate = 1;
    return ni;
}

// One side strip by strip through the exports: each strip analysed, then read with the
// lines the engine asks for below it. Only the first strip carries page 1, so later
// strips continue the side. Returns the output rows delivered (0 on a failure).
int64_t RunSide(const A4ColourSide& s, uint8_t autoCrop, uint32_t* width)
{
    int64_t delivered = 0;
    for (int row = 0; row < A4ColourSide::kHeight; row += kStrip) {
        NIDATA ni = StripRecord(autoCrop);
        ni.InImage.Line = uint32_t(std::min(kStrip, A4ColourSide::kHeight - row));
        ni.InImage.CurPages = row == 0 ? 1 : 2;
        const uint8_t* strip = s.px.data() + size_t(row) * size_t(s.step);
        int64_t status = 0, lines = 0;
        if (DeskewCropCont(strip, nullptr, &ni, nullptr, &status, &lines) != 0) return 0;
        if (ni.OutImage.ImageWidth == 0 || ni.OutImage.ImageHeight == 0) continue;
        const int next = row + int(ni.InImage.Line);
        const int64_t request = std::min<int64_t>(lines, A4ColourSide::kHeight - next);
        void* out = nullptr;
        const int64_t msg = GetDeskewCropContImage(
            strip, &out, &ni, request > 0 ? s.px.data() + size_t(next) * size_t(s.step) : nullptr, &status, request);
        FreeMemory(out);
        if (msg != 0) return 0;
        delivered += ni.OutImage.ImageHeight;
        *width = ni.OutImage.ImageWidth;
    }
    return delivered;
}

void RunExports(benchmark::State& state, uint8_t autoCrop)
{
    const A4ColourSide& s = Side();
    SetInitializeStatus(1);
    uint32_t width = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        rows = RunSide(s, autoCrop, &width);
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(std::to_string(width) + " x " + std::to_string(rows) + " delivered");
}

void BM_StripCropExportsPlainEngineA4Colour(benchmark::State& state) { RunExports(state, 0x11); }
BENCHMARK(BM_StripCropExportsPlainEngineA4Colour)->Unit(benchmark::kMillisecond);

void BM_StripCropExportsCarrierLayerA4Colour(benchmark::State& state) { RunExports(state, 0x01); }
BENCHMARK(BM_StripCropExportsCarrierLayerA4Colour)->Unit(benchmark::kMillisecond);

}  // namespace
