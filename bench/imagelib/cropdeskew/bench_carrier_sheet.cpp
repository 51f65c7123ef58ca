// What the carrier-sheet steps add to one side of a rendered sleeve at 300 dpi (9 by 12.4
// inch, about an A4 side): the pattern recognition and the crop inside the sheet with
// its final geometry, beside the engine's own detection of the side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/imagelib/cropdeskew/carrier_sheet_side.h"
#include "tests/pages/synth/page_families.h"

namespace {

// A stored type 1 sleeve of the full page set at 300 dpi.
const pelvox::synth::GeneratedPage& Sleeve()
{
    static const pelvox::synth::GeneratedPage page =
        pelvox::synth::MakePage({pelvox::synth::Family::kCarrierSheet, 1, 14, false});
    return page;
}

std::unique_ptr<CarrierSheetSide> Side()
{
    const auto& p = Sleeve();
    return std::make_unique<CarrierSheetSide>(p.pixels.data(), p.width, p.height, p.colour ? 3 : 1, p.dpi);
}

void BM_CarrierRecognitionAndCrop(benchmark::State& state)
{
    auto side = Side();
    for (auto _ : state) {
        side->recognise(1);
        side->crop(0);
        benchmark::DoNotOptimize(side->requestHeight);
    }
    state.SetLabel(std::to_string(Sleeve().dpi) + " dpi, sheet " + std::to_string(side->isCS) + ", crop " +
                   std::to_string(side->cropResult));
}
BENCHMARK(BM_CarrierRecognitionAndCrop)->Unit(benchmark::kMillisecond);

void BM_CarrierRecognition(benchmark::State& state)
{
    auto side = Side();
    for (auto _ : state) benchmark::DoNotOptimize(side->recognise(1));
}
BENCHMARK(BM_CarrierRecognition)->Unit(benchmark::kMillisecond);

// The engine's detection of the same side in carrier-sheet mode, for scale.
void BM_CarrierEngineDetection(benchmark::State& state)
{
    auto side = Side();
    const CDCInfo detected = side->detected;
    CropDeskewSide s;
    s.isBgStrip = 1, s.isPageMode = 1, s.carrierSheet = 1;
    const CDCBackground& bg = side->side.rs.bg;
    s.isBgValid = bg.IsBgValidA, s.backgroundVal = bg.backgroundValA;
    s.doDetectHorizontal = bg.DoDetectHorizontalA, s.doDetectSide = bg.DoDetectSideA;
    for (auto _ : state) {
        cdcRecordSet(1).info = detected;
        int32_t request = 0;
        benchmark::DoNotOptimize(cdcCropDeskew(s, &cdcRecordSet(1).info, &request, side->width, side->height));
    }
}
BENCHMARK(BM_CarrierEngineDetection)->Unit(benchmark::kMillisecond);

}  // namespace
