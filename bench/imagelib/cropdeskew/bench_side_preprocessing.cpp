// One A4 300-dpi colour side: the backing measurement on its first strip (backing rows,
// colour cast, level and thresholds) and the preprocessing of the side (column marks,
// sample images, edge map, first position).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "imagelib/cropdeskew/background_rows.h"
#include "imagelib/cropdeskew/backing_store.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/strip_preprocessing.h"

namespace {

void BM_BackingAndPreprocessingOneSide(benchmark::State& state)
{
    static const A4ColourSide s;
    constexpr int W = A4ColourSide::kWidth, H = A4ColourSide::kHeight, R = A4ColourSide::kRes;
    const int firstStrip = 256;
    std::vector<uint8_t> background(size_t(s.step) * firstStrip);
    const int32_t fill[3] = {255, 255, 255};
    int rc = 0;
    for (auto _ : state) {
        CDCRecordSet rs;
        rs.in.XResolution = rs.in.YResolution = R;
        rs.in.nIsBgStrip = 1;
        rs.bg.DoUseBackgroundLum = rs.bg.DoUseBackgroundChr = 1;
        int32_t lines = 0;
        cdcGetBackground(s.px.data(), background.data(), W, firstStrip, 8, 3, 1, s.step, R, R, firstStrip, s.step, 18,
                         &lines);
        cdcFindBackgroundColor(&rs.bg, &rs.in, W, 0, 1, 1, 1, 0, s.px.data(), background.data(), 8, 3, 1, W, s.step,
                               W, s.step, lines, R, R, 0, fill);
        CDCBadPixels bad{};
        rc = cdcPreprocessing(&bad, &rs.bg, &rs.in, &rs.info, 0, 0, 0.2, s.px.data(), 8, 3, 1, W, H, s.step);
        cdcDeleteInputInfo(rs.in);
        cdcDeleteCDCInfo(rs.info);
        cdcResetInfo(CdcSide::Front, rs.bg, rs.in, rs.info, rs.doc, rs.out);
    }
    state.SetLabel(rc == 1 ? "ok" : "preprocessing failed");
}
BENCHMARK(BM_BackingAndPreprocessingOneSide)->Unit(benchmark::kMillisecond);

}  // namespace
