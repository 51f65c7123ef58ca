// Time of one patch-code read of a letter-size page, from a sheet drawn by the creator
// and from a blank page (every column read), beside zbar scanning the same sheet for
// barcodes through the barcode front end's bitmap (when zbar is built in).
#include <benchmark/benchmark.h>

#include <vector>

#include "imagelib/cleanup/patch_code.h"
#include "imagelib/services/allocator.h"

#ifdef PELVOX_HAVE_ZBAR
#include "bench/imagelib/cleanup/zbar_recogniser.h"
#include "imagelib/cleanup/barcode_detection.h"
#endif

namespace {

struct Page {
    std::vector<uint8_t> pixels;
    long width, height, bytesPerLine;
};

// Patch 7 at the given layout, or a white page for type 0.
Page letterPage(long type, long bits, int dpi)
{
    Page p{{}, long(8.5 * dpi), long(11 * dpi), 0};
    p.bytesPerLine = (bits * p.width + 7) / 8;
    p.pixels.assign(size_t(p.bytesPerLine * p.height), 255);
    if (type) {
        uint8_t* sheet = p.pixels.data();
        long bytesPerLine = 0, status = 0;
        pcrPatchCodeCreator(type, &sheet, &bytesPerLine, bits, bits >= 24 ? 1 : 0, p.width, p.height, dpi, dpi, &status);
    }
    return p;
}

void BM_PatchRead(benchmark::State& state)
{
    const long bits = state.range(0), type = state.range(2) ? -1031 : 0;
    const int dpi = int(state.range(1));
    const Page p = letterPage(type, bits, dpi);
    long status = 0;
    for (auto _ : state)
        pcrPatchCodeReader(p.pixels.data(), bits, bits == 24 ? 1 : bits == 32 ? 2 : 0, p.width, p.height,
                           p.bytesPerLine, dpi, dpi, &status);
    state.SetLabel(type ? "Patch 7" : "blank");
    if (status != type) state.SkipWithError("wrong code");
}
BENCHMARK(BM_PatchRead)
    ->ArgNames({"bits", "dpi", "sheet"})
    ->Args({1, 200, 1})->Args({1, 300, 1})->Args({8, 200, 1})->Args({8, 300, 1})->Args({24, 300, 1})
    ->Args({32, 300, 1})->Args({8, 300, 0})->Args({24, 600, 1})
    ->Unit(benchmark::kMillisecond);

#ifdef PELVOX_HAVE_ZBAR
void BM_ZbarScanOfTheSameSheet(benchmark::State& state)
{
    const int dpi = int(state.range(0));
    const Page p = letterPage(-1031, 8, dpi);
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.Pixel = uint32_t(p.width);
    ni.InImage.Line = uint32_t(p.height);
    ni.InImage.BytesPerLine = uint32_t(p.bytesPerLine);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    BarcodeParam param{0, 0, -1, -1, 0, 0};
    BarcodeRecognizerHook = ZbarRecognise;
    for (auto _ : state) {
        void* list = nullptr;
        int64_t status = 0;
        DoBarcodeDetection(p.pixels.data(), &list, &ni, &param, &status);
        FreeMemory(list);
    }
    BarcodeRecognizerHook = nullptr;
}
BENCHMARK(BM_ZbarScanOfTheSameSheet)->ArgName("dpi")->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
