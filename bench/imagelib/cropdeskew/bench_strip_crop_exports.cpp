// DeskewCropCont and GetDeskewCropContImage on an A4 300-dpi colour side delivered in
// 128-line strips: on the plain engine and through the carrier-sheet layer.
// ImageMagick's deskew and trim of the same page runs beside them (bench_page_entries).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "imagelib/services/allocator.h"
#include "veltro/doc_info.h"
#include "imagelib/services/library_state.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "veltro/deskew_crop_exports.h"

namespace {

const A4ColourSide& Side()
{
    static const A4ColourSide side;
    return side;
}

NIDATA StripRecord(uint8_t autoCrop)
{
    return CropPageRecord({1, 3, A4ColourSide::kWidth, A4ColourSide::kHeight, A4ColourSide::kRes, 255}, autoCrop);
}

// One side through the exports as the feeder delivers it: the 128-line strips are held
// (here they lie back to back in the side) until the side is complete, as the detection
// decides on the lines it is given; then the side is analysed once and read. Its
// requested lines reach below the side, where this lone side has none. Returns the
// output rows delivered (0 on a failure).
int64_t RunSide(const A4ColourSide& s, uint8_t autoCrop, uint32_t* width, DocInfo* doc)
{
    NIDATA ni = StripRecord(autoCrop);
    int64_t status = 0, lines = 0;
    if (DeskewCropCont(s.px.data(), nullptr, &ni, doc, &status, &lines) != 0) return 0;
    if (ni.OutImage.ImageWidth == 0 || ni.OutImage.ImageHeight == 0) return 0;
    void* out = nullptr;
    const int64_t msg = GetDeskewCropContImage(s.px.data(), &out, &ni, nullptr, &status, 0);
    FreeMemory(out);
    if (msg != 0) return 0;
    *width = ni.OutImage.ImageWidth;
    return ni.OutImage.ImageHeight;
}

void RunExports(benchmark::State& state, uint8_t autoCrop)
{
    const A4ColourSide& s = Side();
    SetInitializeStatus(1);
    uint32_t width = 0;
    DocInfo doc{};
    int64_t rows = 0;
    for (auto _ : state) {
        rows = RunSide(s, autoCrop, &width, &doc);
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(std::to_string(width) + " x " + std::to_string(rows) + " delivered, angle " +
                   std::to_string(doc.SkewedAngle));
}

void BM_StripCropExportsPlainEngineA4Colour(benchmark::State& state) { RunExports(state, 0x11); }
BENCHMARK(BM_StripCropExportsPlainEngineA4Colour)->Unit(benchmark::kMillisecond);

void BM_StripCropExportsCarrierLayerA4Colour(benchmark::State& state) { RunExports(state, 0x01); }
BENCHMARK(BM_StripCropExportsCarrierLayerA4Colour)->Unit(benchmark::kMillisecond);

}  // namespace
