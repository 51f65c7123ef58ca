// The colour engines (gray document, colour drop, automatic colour, background
// processing, automatic dropout) on an A4 300-dpi form (red form lines, black writing)
// on one thread, beside ImageMagick's "-channel R -separate -threshold 50%" of the same page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagelib/colour/auto_colour.h"
#include "imagelib/colour/auto_dropout.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/colour/drop_keep.h"
#include "imagelib/colour/gray_document.h"
#include "imagelib/services/allocator.h"

namespace {

// The width is a multiple of 8, so a 1-bit row is exactly 2480 / 8 = 310 bytes, and the colour
// drop benchmark can use kWidth / 8 as its stride without rounding up.
constexpr uint32_t kWidth = 2480, kHeight = 3508;

// Fills a rectangle of interleaved 3-byte pixels. The loops stop at the right and bottom page
// edges, so a rectangle that runs over them is cut and never writes past the vector.
void Paint(std::vector<uint8_t>& page, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint8_t r, uint8_t g,
           uint8_t b)
{
    for (uint32_t y = y0; y < y0 + h && y < kHeight; ++y)
        for (uint32_t x = x0; x < x0 + w && x < kWidth; ++x) {
            uint8_t* p = &page[(size_t(y) * kWidth + x) * 3];
            p[0] = r, p[1] = g, p[2] = b;
        }
}

const std::vector<uint8_t>& Form()
{
    // Built on the first call and kept for the life of the program, so Form() inside a timed loop
    // costs only a check that the page exists.
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(size_t(kWidth) * kHeight * 3, 245);
        // Lines are 4 rows high and run from x = 150 to 2329, one every 90 rows.
        for (uint32_t y = 200; y < kHeight - 200; y += 90) Paint(p, 150, y, kWidth - 300, 4, 220, 40, 40);
        // Writing starts 30 rows below each line and is 40 high: rows 230 to 269 lie between the
        // lines at 200 and 290, so black never covers red.
        for (uint32_t y = 230; y < kHeight - 200; y += 90)
            for (uint32_t x = 200; x < kWidth - 400; x += 37) Paint(p, x, y, 22, 40, 25, 25, 30);
        return p;
    }();
    return page;
}

// The form with a little scanner noise (-3..3 per sample), so that neighbouring
// background pixels seldom repeat a colour exactly.
const std::vector<uint8_t>& NoisyForm()
{
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p = Form();
        // A fixed start value gives the same noise in every run, which keeps timings comparable.
        uint32_t state = 1;
        for (uint8_t& v : p) {
            state = state * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods. The remainder 0..6 less 3 gives -3..3, and the sum is made in int so that a
            // negative step cannot wrap before the clamp.
            v = uint8_t(std::clamp(int(v) + int((state >> 16) % 7) - 3, 0, 255));
        }
        return p;
    }();
    return page;
}

// Also builds the page, outside the timed loops.
NIDATA FormRecord()
{
    Form();
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.InImage.BytesPerLine = kWidth * 3;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.ImageHeight = kHeight;
    return ni;
}

void BM_GrayDocument_Ours(benchmark::State& state)
{
    // The gray page is the form's green channel: the paper stays 245 while the red lines become
    // 40. It is static because the library may call this function several times while it settles
    // on an iteration count.
    static const std::vector<uint8_t> gray = [] {
        std::vector<uint8_t> g(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < g.size(); ++i) g[i] = uint8_t(Form()[i * 3 + 1]);
        return g;
    }();
    NIDATA ni = FormRecord();
    // FormRecord describes 24-bit colour, so mode, depth and row length change together for one
    // byte per pixel; the row shrinks from 7440 to 2480 bytes.
    ni.InImage.ScanMode = 2, ni.InImage.BitsPerPixel = 8, ni.InImage.BytesPerLine = kWidth;
    std::vector<uint8_t> out(gray.size());
    for (auto _ : state) GrayDocument(gray.data(), out.data(), &ni, 100, 100, 100, 100);
    // One item is one pixel, 8,699,840 per iteration. The cast comes first so that the product is
    // formed in 64 bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_GrayDocument_Ours)->Unit(benchmark::kMillisecond);

void BM_DoAdvColorDrop_Ours(benchmark::State& state)
{
    NIDATA ni = FormRecord();
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.ColorFilter = 1;
    ni.OutImage.BW.DropThreshold = 30;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.BytesPerLine = kWidth / 8;
    // Allocated once and overwritten by each iteration, which keeps the allocation out of the
    // timing.
    std::vector<uint8_t> out(size_t(kWidth / 8) * kHeight);
    int64_t status = 0;
    for (auto _ : state) DoAdvColorDrop(Form().data(), out.data(), &ni, &status);
}
BENCHMARK(BM_DoAdvColorDrop_Ours)->Unit(benchmark::kMillisecond);

void BM_AutoColor_Ours(benchmark::State& state)
{
    NIDATA ni = FormRecord();
    int64_t status = 0;
    for (auto _ : state) AutoColor(Form().data(), nullptr, &ni, 0, &status);
}
BENCHMARK(BM_AutoColor_Ours)->Unit(benchmark::kMillisecond);

// A page without colour is read to its end.
void BM_AutoColorGrayPage_Ours(benchmark::State& state)
{
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p = Form();
        // Red and blue take the green value, so the three samples of each pixel are equal while
        // the page keeps its lines and writing as brightness.
        for (size_t i = 0; i < p.size(); i += 3) p[i] = p[i + 2] = p[i + 1];
        return p;
    }();
    NIDATA ni = FormRecord();
    int64_t status = 0;
    for (auto _ : state) AutoColor(page.data(), nullptr, &ni, 0, &status);
}
BENCHMARK(BM_AutoColorGrayPage_Ours)->Unit(benchmark::kMillisecond);

// The plain form (0) and the noisy one (1).
void BM_BackgroundProcess_Ours(benchmark::State& state)
{
    // Binding the page here builds it before the loop starts, so neither painting nor noise is
    // timed.
    const std::vector<uint8_t>& page = state.range(0) ? NoisyForm() : Form();
    for (auto _ : state) {
        // The call hands back its result through this pointer, and the block is released with
        // FreeMemory in the same iteration. The time therefore includes that release, and memory
        // does not grow with the iteration count.
        uint8_t* out = nullptr;
        int64_t status = 0;
        bgpBackgroundProcess(page.data(), &out, 24, 1, kWidth, kHeight, kWidth * 3, 300, 300, 1, 0, 0, 0, 0, 80,
                             100, 14, 7, 255, 255, 255, &status);
        FreeMemory(out);
    }
}
BENCHMARK(BM_BackgroundProcess_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The automatic dropout of the red form to 1-bit.
void BM_AdvColorDrop2_Ours(benchmark::State& state)
{
    const int32_t speed = int32_t(state.range(0));
    const std::vector<uint8_t>& page = state.range(1) ? NoisyForm() : Form();
    for (auto _ : state) {
        // Made anew each time so that every iteration starts from the same settings.
        NIDATA ni = FormRecord();
        ni.OutImage.OutMode = 1;
        ni.OutImage.BW.DropThreshold = 10;
        uint8_t* out = nullptr;
        int64_t status = 0;
        AutoColorDropout(page.data(), kWidth, kHeight, 300, 1, speed, nullptr, &out, &ni, &status);
        FreeMemory(out);
    }
}
// Fast (2) or quality (0), on the plain (0) or noisy (1) form.
BENCHMARK(BM_AdvColorDrop2_Ours)->ArgsProduct({{2, 0}, {0, 1}})->Unit(benchmark::kMillisecond);

std::string PageFile()
{
    // The file is written once per process. If it cannot be opened the path is still returned, and
    // the failure shows later through the exit code of convert.
    static const std::string path = [] {
        std::string p = "/tmp/pelvox-bench-colour-a4.ppm";
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            // A binary PPM with maximum 255 holds plain RGB bytes after its header, so the page
            // vector is written as it stands.
            std::fprintf(f, "P6\n%u %u\n255\n", kWidth, kHeight);
            std::fwrite(Form().data(), 1, Form().size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

// ImageMagick as a process: reading alone, and reading with the red channel thresholded;
// the difference is the operation's time.
void RunMagick(benchmark::State& state, const std::string& operation)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("ImageMagick not installed");
        return;
    }
    // One thread matches our engines, and the "null:" output discards the result, so no encoding
    // or writing is counted.
    const std::string command = "convert -limit thread 1 " + PageFile() + " " + operation + " null: 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
}
void BM_ImageMagick_ReadOnly(benchmark::State& state) { RunMagick(state, ""); }
void BM_ImageMagick_RedThreshold(benchmark::State& state) { RunMagick(state, "-channel R -separate -threshold 50%"); }
// The work happens in a child process, so the wall-clock time is the figure to read; the CPU time
// covers only this process.
BENCHMARK(BM_ImageMagick_ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageMagick_RedThreshold)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Defines main, so it has to stand outside the anonymous namespace.
BENCHMARK_MAIN();
