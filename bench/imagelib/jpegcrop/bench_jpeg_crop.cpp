// The JPEG crop on an A4 300-dpi colour page (2480 x 3508) handed over in 128-line JFIF
// strips: collecting and splicing the strips beside a plain copy of the same bytes; the
// whole-page crop (decode, crop and deskew calls, encode) beside one decode and one
// encode alone; the content-range crop with and without its detection pass. The crop
// and deskew calls are the pass-through ones, so the figures are the pipeline's own.
#include "imagelib/services/allocator.h"
#include "imagelib/jpegcrop/content_range_crop.h"
#include "veltro/jpeg_crop_exports.h"
#include "imagelib/jpeg/jpg_interface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "imagelib/jpegcrop/crop_passthrough_exports.inc"
#include "imagelib/jpegcrop/crop_cont_passthrough_exports.inc"

namespace {

constexpr int kWidth = 2480, kHeight = 3508, kStrip = 128, kDpi = 300;
constexpr uint8_t kQuality = 0x0A;

using Bytes = std::vector<uint8_t>;

// White paper with grain around a printed area: a document with margins to crop.
const Bytes& pagePixels()
{
    static Bytes p;
    if (!p.empty()) return p;
    p.resize(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool printed = x > 300 && x < 2180 && y > 400 && y < 3100 && ((x / 9 + y / 13) % 5) < 2;
            for (int c = 0; c < 3; ++c)
                p[(size_t(y) * kWidth + x) * 3 + c] = uint8_t(printed ? 40 + 30 * c : 240 + ((x ^ y) & 7));
        }
    return p;
}

Bytes encode(const uint8_t* pixels, int lines)
{
    uint8_t* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    jpgEncoder(pixels, &out, 0, kQuality, 24, 1, kWidth, lines, kWidth * 3, kDpi, kDpi, &size, &status);
    Bytes s(out, out + size);
    FreeMemory(out);
    return s;
}

const std::vector<Bytes>& strips()
{
    static std::vector<Bytes> list;
    if (list.empty())
        for (int y = 0; y < kHeight; y += kStrip)
            list.push_back(encode(pagePixels().data() + size_t(y) * kWidth * 3, std::min(kStrip, kHeight - y)));
    return list;
}

int64_t stripBytes()
{
    int64_t n = 0;
    for (const Bytes& s : strips()) n += int64_t(s.size());
    return n;
}

NIDATA record(bool compact, uint8_t autoCrop)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.CurPages = 1;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.ScanMode = kModeRGB | kModeJpegFlag;
    ni.InImage.XRes = ni.InImage.YRes = kDpi;
    ni.OutImage.OutMode = uint16_t(kModeRGB | (compact ? 0x2000 : 0));
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = kQuality;
    ni.OutImage.AutoCrop = autoCrop;
    return ni;
}

// The page through the crop exports strip by strip; every output part is released.
void cropPage(NIDATA ni, benchmark::State& state)
{
    uint64_t size = 0;
    int64_t status = 0, lines = 0;
    for (const Bytes& s : strips()) JpegCrop(s.data(), nullptr, &ni, &size, &status, s.size(), &lines);
    do {
        void* out = nullptr;
        if (JpegCrop(nullptr, &out, &ni, &size, &status, 0, &lines) != 0) state.SkipWithError("crop failed");
        FreeMemory(out);
    } while (status == -1036);
}

// The page spliced into one stream, as the content-range crop reads it.
const Bytes& splicedPage()
{
    static Bytes page;
    if (page.empty()) page = encode(pagePixels().data(), kHeight);
    return page;
}

void BM_SpliceStrips(benchmark::State& state)
{
    cropPage(record(true, 0), state);  // the strips are made before the timing
    for (auto _ : state) cropPage(record(true, 0), state);
    state.SetBytesProcessed(int64_t(state.iterations()) * stripBytes());
}
BENCHMARK(BM_SpliceStrips)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOfTheStrips(benchmark::State& state)
{
    const int64_t bytes = stripBytes();
    Bytes target(static_cast<size_t>(bytes));
    for (auto _ : state) {
        size_t at = 0;
        for (const Bytes& s : strips()) std::memcpy(target.data() + at, s.data(), s.size()), at += s.size();
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stripBytes());
}
BENCHMARK(BM_PlainCopyOfTheStrips)->Unit(benchmark::kMillisecond);

void BM_AutoCropPage(benchmark::State& state)
{
    cropPage(record(false, 1), state);
    for (auto _ : state) cropPage(record(false, 1), state);
}
BENCHMARK(BM_AutoCropPage)->Unit(benchmark::kMillisecond);

void BM_OneDecode(benchmark::State& state)
{
    const Bytes& s = splicedPage();
    for (auto _ : state) {
        uint8_t id = 0, *out = nullptr;
        int64_t bits = 0, w = 0, h = 0, bpl = 0, xr = 0, yr = 0, status = 0;
        jpgDecoder(&id, s.data(), &out, s.size(), 0, 0, 1, &bits, &w, &h, &bpl, &xr, &yr, &status);
        FreeMemory(out);
    }
}
BENCHMARK(BM_OneDecode)->Unit(benchmark::kMillisecond);

void BM_OneEncode(benchmark::State& state)
{
    pagePixels();
    for (auto _ : state) benchmark::DoNotOptimize(encode(pagePixels().data(), kHeight).size());
}
BENCHMARK(BM_OneEncode)->Unit(benchmark::kMillisecond);

// Content-range crop of the spliced page to JFIF; range 0 passes the page whole.
void BM_ContentRangeCrop(benchmark::State& state)
{
    const Bytes& s = splicedPage();
    for (auto _ : state) {
        uint8_t* out = nullptr;
        uint64_t size = 0;
        int64_t w = 0, h = 0, bpl = 0, status = 0;
        if (JPGQVJpegCrop(1, state.range(0), 1, s.data(), s.size(), 0, 0, 0, 0, 0, kDpi, kDpi, 1, kQuality, &out,
                          &size, 1, &w, &h, &bpl, &status) != 0)
            state.SkipWithError("content-range crop failed");
        FreeMemory(out);
    }
}
BENCHMARK(BM_ContentRangeCrop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
