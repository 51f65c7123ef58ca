// The merged two-side page of two A4 300-dpi colour sides: side by side, turned by a
// quarter (every source walk crosses lines) and one above the other with the upper side
// flipped, beside ImageMagick's +append of the same sides run as a process (less its
// reading of the two files).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "imagelib/cropdeskew/carrier_merge_compose.h"
#include "imagelib/cropdeskew/carrier_merge_layout.h"

namespace {

// Painted on first use and then shared by the merges and by the file for ImageMagick, so both work
// on identical pixels.
const A4ColourSide& Side()
{
    static const A4ColourSide side;
    return side;
}

// The slot borrows the pixels and owns nothing; the static side outlives it. The cast is needed
// because pData is not const, so whoever receives a slot must only read through it, as front and
// rear point to the same bytes.
CDCSImage SideSlot()
{
    CDCSImage slot;
    slot.nIsReady = 1;
    slot.pData = const_cast<uint8_t*>(Side().px.data());
    slot.nWidth = A4ColourSide::kWidth, slot.nHeight = A4ColourSide::kHeight;
    slot.nBytesPerLine = Side().step;
    return slot;
}

void Merge(benchmark::State& state, int vertical, int orientation)
{
    CDCSSettings settings;
    settings.nChannels = 3, settings.nChannelSeq = 1, settings.nBitsPerChannel = 8;
    settings.nOrientationAngle = orientation;
    const CDCSImage front = SideSlot(), rear = SideSlot();
    CDCSImageOut out;
    // The layout has to come first: it fills in the size of the merged page, which the buffer and
    // the merge call below depend on.
    if (cdcsGetCSSize(&settings, &front, &rear, &out, vertical) != kCdcsLayoutMade) {
        state.SkipWithError("no layout");
        return;
    }
    // Rows are packed without padding, which matches the stride of nWidth * 3 given to the merge.
    // Allocating before the loop keeps it out of the timing.
    std::vector<uint8_t> page(size_t(out.nWidth) * out.nHeight * 3);
    for (auto _ : state) {
        cdcsGetCSMergeImage(page.data(), 3, 1, out.nWidth * 3, &settings, &front, &rear, &out);
        // Keeps the compiler from treating the merged page as unused.
        benchmark::DoNotOptimize(page.data());
    }
}
void BM_MergeA4Colour_SideBySide(benchmark::State& state) { Merge(state, 0, 0); }
void BM_MergeA4Colour_SideBySideTurned90(benchmark::State& state) { Merge(state, 0, 90); }
void BM_MergeA4Colour_OneAboveTheOther(benchmark::State& state) { Merge(state, 1, 0); }
BENCHMARK(BM_MergeA4Colour_SideBySide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeA4Colour_SideBySideTurned90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeA4Colour_OneAboveTheOther)->Unit(benchmark::kMillisecond);

std::string SideFile()
{
    // Written once per process, however many benchmarks ask for the path.
    static const std::string path = [] {
        std::string p = "/tmp/pelvox-bench-merge-a4.ppm";
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", A4ColourSide::kWidth, A4ColourSide::kHeight);
            std::fwrite(Side().px.data(), 1, Side().px.size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

// The same file is named twice, so convert decodes two sides just as the merge reads two slots.
// With an empty operation only process start and reading remain, the part to subtract.
void MagickOnBothSides(benchmark::State& state, const std::string& operation)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("ImageMagick not installed");
        return;
    }
    const std::string command =
        "convert -limit thread 1 " + SideFile() + " " + SideFile() + " " + operation + " null: 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
}
void BM_ImageMagick_ReadBothSides(benchmark::State& state) { MagickOnBothSides(state, ""); }
void BM_ImageMagick_AppendSideBySide(benchmark::State& state) { MagickOnBothSides(state, "+append"); }
// The count is fixed at five because each iteration starts a process and reads two full pages.
BENCHMARK(BM_ImageMagick_ReadBothSides)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImageMagick_AppendSideBySide)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
