// A4 at 300 dpi: Group 4 encoding of a text page beside libtiff's Group 4 encoder
// (TIFFWriteEncodedStrip into memory), the histogram blank test and a full code-size
// count. Run on one core: taskset -c N bench_blankpage.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <tiffio.hxx>

#include <cstring>
#include <sstream>
#include <vector>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/g4_encoder.h"
#include "tests/imagelib/threshold/text_page.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508;

const TextPage& Page()
{
    static const TextPage page = RenderTextPage(kWidth, kHeight, 7, 235, 150, 1.5);
    return page;
}

// The page's ink as the library's 1-bit result: a set bit white.
const std::vector<uint8_t>& Bits()
{
    static const std::vector<uint8_t> bits = [] {
        const int stride = (kWidth + 7) / 8;
        std::vector<uint8_t> b(size_t(stride) * kHeight, 0xFF);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Page().truth[size_t(y) * kWidth + x]) b[size_t(y) * stride + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
        return b;
    }();
    return bits;
}

void G4Ours(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> code = EncodeG4(Bits().data(), kWidth, kHeight, (kWidth + 7) / 8);
        bytes = code.size();
        benchmark::DoNotOptimize(code.data());
    }
    state.counters["code_bytes"] = double(bytes);
}
BENCHMARK(G4Ours)->Unit(benchmark::kMillisecond);

void G4Libtiff(benchmark::State& state)
{
    // libtiff codes a clear bit as white.
    std::vector<uint8_t> inverted(Bits());
    for (uint8_t& b : inverted) b = uint8_t(~b);
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        TIFF* tif = TIFFStreamOpen("bench", &out);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        std::vector<uint8_t> strip(inverted);  // the encoder may work in place
        TIFFWriteEncodedStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
        TIFFClose(tif);
        bytes = out.str().size();
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(G4Libtiff)->Unit(benchmark::kMillisecond);

void HistogramBlankTest(benchmark::State& state)
{
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BackgroundColor = 255;
    int32_t r = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = blank_page2(Page().gray.data(), kWidth, kWidth, kHeight, 300, 8, 10, 1.0, &ni));
    state.counters["blank"] = r;
}
BENCHMARK(HistogramBlankTest)->Unit(benchmark::kMillisecond);

void CodeSizeCount(benchmark::State& state)
{
    NIDATA ni{};
    ni.OutImage.RefBlankSize = 0xFFFFFFFFu;  // never stops early
    const int32_t w = kWidth, h = kHeight;
    for (auto _ : state) benchmark::DoNotOptimize(statistics2(Page().gray.data(), &w, &h, 300, 8, &ni));
}
BENCHMARK(CodeSizeCount)->Unit(benchmark::kMillisecond);

// A blank A4 page (paper 235 with a little noise, a few specks) through both methods of
// blank_page2, at 8 and 24 bits: every such page is read whole for marks.
std::vector<uint8_t> BlankPage(int channels)
{
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * size_t(channels));
    uint32_t noise = 7;
    for (uint8_t& p : px) {
        noise = noise * 1103515245u + 12345u;
        p = uint8_t(233 + (noise >> 16) % 5);
    }
    for (int i = 0; i < 20; ++i)
        for (int c = 0; c < channels; ++c) px[(size_t(300 + i * 150) * kWidth + 400 + i * 90) * channels + c] = 40;
    return px;
}

void BlankPageBothMethods(benchmark::State& state)
{
    const int bits = int(state.range(0));
    static const std::vector<uint8_t> gray = BlankPage(1), rgb = BlankPage(3);
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.ScanMode = bits == 8 ? kModeGray : kModeRGB;
    ni.InImage.BackgroundColor = 255;
    ni.OutImage.RefBlankSize = uint32_t(state.range(1));
    int32_t r = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = blank_page2((bits == 8 ? gray : rgb).data(), 0, kWidth, kHeight, 300,
                                                 uint8_t(bits), 10, 1.0, &ni));
    state.counters["blank"] = r;
}
// {bits, reference}: 0 the histogram method; 1000 the code-size method (a blank page's
// code is 628 bytes).
BENCHMARK(BlankPageBothMethods)->Args({8, 0})->Args({24, 0})->Args({8, 1000})->Args({24, 1000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
