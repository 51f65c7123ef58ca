// A4 at 300 dpi: the DetectAngle hook in mode 0 on a text page and on a blank page, the
// band sweep (mode 6) on a page it cannot decide, AutoResolution on a colour page, and
// tesseract --psm 0 on the same text page as the peer. Run on one core:
// taskset -c N bench_orientation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/orientation/orientation_entry.h"
#include "imagelib/services/allocator.h"
#include "veltro/nidata.h"
#include "tests/imagelib/threshold/text_page.h"

extern "C" int64_t AutoResolution(const void*, void**, NIDATA*, void*, int64_t*);

namespace {

constexpr int kWidth = 2480, kHeight = 3508;

const TextPage& Text()
{
    static const TextPage page = RenderTextPage(kWidth, kHeight, 7, 235, 150, 1.5);
    return page;
}

void Hook(benchmark::State& state, const uint8_t* pixels, long mode)
{
    int64_t angle = 0;
    for (auto _ : state) {
        AOMainProc(pixels, &angle, 8, kWidth, kHeight, kWidth, 300, nullptr, nullptr, 1, mode, 0, 0, 0, 0);
        benchmark::DoNotOptimize(angle);
    }
    state.counters["angle_x128"] = double(angle);
}

void TextMode0(benchmark::State& state) { Hook(state, Text().gray.data(), 0); }
BENCHMARK(TextMode0)->Unit(benchmark::kMillisecond);

void BlankMode0(benchmark::State& state)
{
    static const std::vector<uint8_t> blank(size_t(kWidth) * kHeight, 235);
    Hook(state, blank.data(), 0);
}
BENCHMARK(BlankMode0)->Unit(benchmark::kMillisecond);

void TextBandSweep(benchmark::State& state) { Hook(state, Text().gray.data(), 6); }
BENCHMARK(TextBandSweep)->Unit(benchmark::kMillisecond)->Iterations(1);

void ResolutionColour(benchmark::State& state)
{
    static const std::vector<uint8_t> rgb = [] {
        std::vector<uint8_t> c(size_t(kWidth) * kHeight * 3);
        for (size_t i = 0; i < Text().gray.size(); ++i) c[3 * i] = c[3 * i + 1] = c[3 * i + 2] = Text().gray[i];
        return c;
    }();
    for (auto _ : state) {
        NIDATA ni;
        std::memset(&ni, 0, sizeof ni);
        ni.InImage.ScanMode = 4;
        ni.InImage.BitsPerPixel = 24;
        ni.InImage.Pixel = kWidth;
        ni.InImage.Line = kHeight;
        ni.InImage.XRes = ni.InImage.YRes = 300;
        ni.OutImage.OutMode = 4;
        void* out = nullptr;
        int64_t status = 0;
        AutoResolution(rgb.data(), &out, &ni, nullptr, &status);
        FreeMemory(out);
    }
}
BENCHMARK(ResolutionColour)->Unit(benchmark::kMillisecond);

// The peer: tesseract's orientation and script detection on the same page as PGM.
void TesseractPsm0(benchmark::State& state)
{
    if (std::system("command -v tesseract > /dev/null 2>&1") != 0) {
        state.SkipWithError("tesseract not found");
        return;
    }
    const std::string path = "/tmp/bench_orientation_page.pgm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P5\n%d %d\n255\n", kWidth, kHeight);
        std::fwrite(Text().gray.data(), 1, Text().gray.size(), f);
        std::fclose(f);
    }
    const std::string command = "tesseract " + path + " - --psm 0 > /dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    std::remove(path.c_str());
}
BENCHMARK(TesseractPsm0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
