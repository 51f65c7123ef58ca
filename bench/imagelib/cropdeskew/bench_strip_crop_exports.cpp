// DeskewCropCont and GetDeskewCropContImage on an A4 300-dpi colour side as a feeder job
// calls them: the first 128-line strip analysed, then the side read with the lines the
// engine asks for below it; on the plain engine and through the carrier-sheet layer.
// ImageMagick's deskew and trim of the same page runs beside them (bench_page_entries).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "imagelib/interface/services/allocator.h"
#include "imagelib/interface/services/library_state.h"
#include "imagelib/jpeg/crop_engine_calls.h"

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

void RunExports(benchmark::State& state, uint8_t autoCrop)
{
    const A4ColourSide& s = Side();
    SetInitializeStatus(1);
    uint32_t width = 0, height = 0;
    int64_t request = 0, failures = 0;
    for (auto _ : state) {
        NIDATA ni = StripRecord(autoCrop);
        int64_t status = 0, lines = 0;
        if (DeskewCropCont(s.px.data(), nullptr, &ni, nullptr, &status, &lines) != 0) {
            ++failures;
            continue;
        }
        request = std::min<int64_t>(lines, A4ColourSide::kHeight - kStrip);
        void* out = nullptr;
        if (GetDeskewCropContImage(s.px.data(), &out, &ni, s.px.data() + size_t(kStrip) * size_t(s.step), &status,
                                   request) != 0)
            ++failures;
        width = ni.OutImage.ImageWidth;
        height = ni.OutImage.ImageHeight;
        FreeMemory(out);
        benchmark::DoNotOptimize(height);
    }
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height) + " delivered from " +
                   std::to_string(kStrip + request) + " lines, " + std::to_string(failures) + " failed");
}

void BM_StripCropExportsPlainEngineA4Colour(benchmark::State& state) { RunExports(state, 0x11); }
BENCHMARK(BM_StripCropExportsPlainEngineA4Colour)->Unit(benchmark::kMillisecond);

void BM_StripCropExportsCarrierLayerA4Colour(benchmark::State& state) { RunExports(state, 0x01); }
BENCHMARK(BM_StripCropExportsCarrierLayerA4Colour)->Unit(benchmark::kMillisecond);

}  // namespace
