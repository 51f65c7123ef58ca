// Form-line removal of whole pages beside OpenCV's morphological opening with quarter-inch
// lines (the usual way to take rules off a form): a rendered A4 form at 300 dpi (its rules
// and text, clean), the same form doubled to 600 dpi, and a full-page 600-dpi table. The peak of the library's
// live bytes during one call is reported per page pixel.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/form_line_removal.h"
#include "tests/pages/synth/page_families.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct InkPage {
    int width = 0, height = 0, dpi = 0;
    std::vector<uint8_t> ink;  // 1 ink
};

// The first ruled form of the generator at 300 dpi on an A4 sheet.
InkPage RenderedForm()
{
    InkPage p;
    for (int index = 0; index < 80; ++index) {
        const pelvox::synth::GeneratedPage g = pelvox::synth::MakePage({pelvox::synth::Family::kRuledForms, 5, index, false});
        const double inches = g.height / double(std::max(1, g.dpi));
        if (g.dpi != 300 || inches < 11.5 || inches > 11.8) continue;
        p.width = g.width, p.height = g.height, p.dpi = g.dpi;
        p.ink.assign(size_t(g.width) * g.height, 0);
        for (const auto& [name, mask] : g.masks)
            if (name == "lines" || name == "text")
                for (size_t i = 0; i < mask.size(); ++i) p.ink[i] |= mask[i];
        std::fprintf(stderr, "form: ruled-forms index %d, %d x %d at %d dpi\n", index, p.width, p.height, p.dpi);
        break;
    }
    return p;
}

// A table over the whole A4 page at 600 dpi: rules of 4 px, 0.25 in rows, 1 in columns,
// a few strokes of "text" in every cell.
InkPage FullTable()
{
    InkPage p{4960, 7016, 600, {}};
    p.ink.assign(size_t(p.width) * p.height, 0);
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) std::fill_n(p.ink.begin() + size_t(y) * p.width + x0, x1 - x0 + 1, 1);
    };
    const int left = 300, right = 4660, top = 300, bottom = 6750;
    for (int y = top; y <= bottom; y += 150) fill(left, y, right, y + 3);
    for (int x = left; x <= right; x += 600) fill(x, top, x + 3, bottom + 3);
    for (int y = top + 40; y + 80 < bottom; y += 150)
        for (int x = left + 60; x + 500 < right; x += 600)
            for (int k = 0; k < 8; ++k) fill(x + 50 * k, y, x + 50 * k + 6, y + 70 - (k % 3) * 20);
    return p;
}

// The same form at 600 dpi, each pixel doubled both ways.
InkPage Doubled(const InkPage& p)
{
    InkPage d{2 * p.width, 2 * p.height, 2 * p.dpi, {}};
    d.ink.resize(size_t(d.width) * d.height);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) d.ink[size_t(y) * d.width + x] = p.ink[size_t(y / 2) * p.width + x / 2];
    return d;
}

const InkPage& Page(int which)
{
    static const InkPage form = RenderedForm();
    static const InkPage pages[3] = {form, Doubled(form), FullTable()};
    return pages[which];
}

std::vector<uint8_t> Pack(const InkPage& p, int* bpl)
{
    *bpl = (p.width + 7) / 8;
    std::vector<uint8_t> bits(size_t(*bpl) * p.height, 0xFF);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.ink[size_t(y) * p.width + x]) bits[size_t(y) * *bpl + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    return bits;
}

// Live and peak bytes of the library's allocator.
std::atomic<long> live{0}, peak{0};
void* CountAlloc(uint64_t size)
{
    void* p = std::malloc(size);
    if (p) peak = std::max(peak.load(), live += long(malloc_usable_size(p)));
    return p;
}
void CountFree(void* p)
{
    live -= long(malloc_usable_size(p));
    std::free(p);
}
void* CountRealloc(void* p, uint64_t size)
{
    const long before = p ? long(malloc_usable_size(p)) : 0;
    void* q = std::realloc(p, size);
    if (q) peak = std::max(peak.load(), live += long(malloc_usable_size(q)) - before);
    return q;
}
uint64_t CountUsable(void* p) { return malloc_usable_size(p); }

void FormLinesRemovalPage(benchmark::State& state)
{
    const InkPage& page = Page(int(state.range(0)));
    if (page.ink.empty()) {
        state.SkipWithError("no such page");
        return;
    }
    int bpl = 0;
    const std::vector<uint8_t> bits = Pack(page, &bpl);
    std::vector<uint8_t> out(bits.size());
    SetAllocFunctions(CountAlloc, CountFree, CountRealloc, CountUsable);
    peak = live = 0;
    for (auto _ : state) {
        uint8_t* o = out.data();
        uint16_t obpl = 0;
        const int32_t rc = flrFormLinesRemoval(bits.data(), page.width, page.height, bpl, uint16_t(page.dpi), &o,
                                               &obpl, 3, -1);
        if (rc != 0) state.SkipWithError("form-line removal failed");
    }
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    state.counters["peak_bytes_per_pixel"] = double(peak.load()) / (double(page.width) * page.height);
}
BENCHMARK(FormLinesRemovalPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

#ifdef PELVOX_BENCH_OPENCV
// Opening with a horizontal and a vertical line of a quarter inch; what both leave is
// the rules, the rest is kept.
void OpenCvOpeningPage(benchmark::State& state)
{
    const InkPage& page = Page(int(state.range(0)));
    if (page.ink.empty()) {
        state.SkipWithError("no such page");
        return;
    }
    cv::setNumThreads(1);
    cv::Mat ink(page.height, page.width, CV_8U);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) ink.at<uint8_t>(y, x) = page.ink[size_t(y) * page.width + x] ? 255 : 0;
    const int quarter = page.dpi / 4;
    const cv::Mat h = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(quarter, 1));
    const cv::Mat v = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, quarter));
    cv::Mat lh, lv, kept;
    for (auto _ : state) {
        cv::morphologyEx(ink, lh, cv::MORPH_OPEN, h);
        cv::morphologyEx(ink, lv, cv::MORPH_OPEN, v);
        cv::bitwise_or(lh, lv, lh);
        cv::subtract(ink, lh, kept);
        benchmark::DoNotOptimize(kept.data);
    }
}
BENCHMARK(OpenCvOpeningPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
