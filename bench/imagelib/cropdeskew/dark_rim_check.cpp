// Dark rims on drawn 200-dpi colour pages, eroded by the engine and by unpaper's border
// and black filters (when installed), scored against the drawing:
//   dark_rim_check [WORK_FOLDER]
// Per page: rim pixels still dark afterwards, and pixels of a photo, a red rim or text
// that were changed (repainted by mistake).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/cropdeskew/dark_border_erosion.h"

namespace {

// A page of 6 by 8 inches. The buffers, the file reader and the scoring all rely on this one fixed
// size.
constexpr int kDpi = 200, kW = 1200, kH = 1600;

// What the scoring expects of a pixel: kRim should no longer be dark, kKeep should stay as drawn,
// and kPaper is not scored at all.
enum Mark : uint8_t { kPaper = 0, kRim = 1, kKeep = 2 };

// px holds three bytes per pixel and mark one, in the same pixel order, so one pixel index serves
// both.
struct Page {
    std::string name;
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kW) * kH * 3);
    std::vector<uint8_t> mark = std::vector<uint8_t>(size_t(kW) * kH, kPaper);

    // Clamping keeps added noise from wrapping around in a byte. The mark is replaced along with
    // the colour, so whatever is drawn last decides how the pixel is scored.
    void set(int x, int y, int r, int g, int b, Mark m)
    {
        uint8_t* p = &px[(size_t(y) * kW + x) * 3];
        p[0] = uint8_t(std::clamp(r, 0, 255)), p[1] = uint8_t(std::clamp(g, 0, 255)), p[2] = uint8_t(std::clamp(b, 0, 255));
        mark[size_t(y) * kW + x] = m;
    }
    int luma(const std::vector<uint8_t>& img, size_t i) const
    {
        // The weights add up to 256, so white stays 255 after the shift. The red rim's 200, 30, 30
        // gives 20770 >> 8 = 81, which is dark by this measure although it has to be kept.
        return (77 * img[3 * i] + 150 * img[3 * i + 1] + 29 * img[3 * i + 2]) >> 8;
    }
};

// Distance from the nearest page edge in pixels.
int EdgeDistance(int x, int y) { return std::min(std::min(x, y), std::min(kW - 1 - x, kH - 1 - y)); }

// Paper with noise and lines of "text" well inside; `rim(x, y, d, rng, page)` draws the edge.
template <typename Rim>
Page Draw(const std::string& name, Rim rim)
{
    Page page;
    page.name = name;
    // The fixed seed gives the same paper noise on each page and in each run, so only the rim
    // differs between pages.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-4, 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int v = 238 + noise(rng);
            page.set(x, y, v, v, v - 2, kPaper);
        }
    // Thirty lines, 14 rows high and 45 apart, the last ending at row 1478. The text stays more
    // than 100 pixels from the edges, well clear of the deepest rim of 40 pixels.
    for (int line = 0; line < 30; ++line)
        for (int y = 160 + line * 45; y < 160 + line * 45 + 14; ++y)
            for (int x = 150; x < kW - 150; ++x)
                if ((x / 9) % 4 != 3) page.set(x, y, 30, 30, 30, kKeep);
    // The rim comes last so that it covers paper and text, marks included.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) rim(x, y, EdgeDistance(x, y), rng, page);
    return page;
}

std::vector<Page> Pages()
{
    std::vector<Page> pages;
    for (double inches : {0.02, 0.05, 0.1, 0.2}) {
        // Adding 0.5 rounds to the nearest pixel, so an inexact product cannot lose one: the
        // depths are 4, 10, 20 and 40 pixels.
        const int depth = int(inches * kDpi + 0.5);
        pages.push_back(Draw("rim " + std::to_string(inches).substr(0, 4) + " in", [=](int x, int y, int d, std::mt19937& rng, Page& p) {
            std::uniform_int_distribution<int> n(-8, 8);
            if (d < depth) {
                const int v = 25 + n(rng);
                p.set(x, y, v, v, v, kRim);
            }
        }));
    }
    pages.push_back(Draw("shadow 0.1 in", [](int x, int y, int d, std::mt19937&, Page& p) {
        if (d < 20) {
            // The shadow fades inwards from 40 to 211. At d = 9 it is 121 and counts as rim; at d
            // = 10 it is 130 and counts as paper, so only the outer ten pixels are scored.
            const int v = 40 + d * 9;
            p.set(x, y, v, v, v, v < 128 ? kRim : kPaper);
        }
    }));
    pages.push_back(Draw("photo at the edge", [](int x, int y, int d, std::mt19937& rng, Page& p) {
        std::uniform_int_distribution<int> n(-8, 8);
        // The photo takes the place of the rim along part of the top edge and is itself darker
        // than 128 throughout, so darkness at the edge alone cannot tell the two apart.
        if (x >= 400 && x < 800 && y < 240) {
            const int v = 70 + (x / 7 + y / 5) % 40 + n(rng);
            p.set(x, y, v, v - 4, v - 8, kKeep);
        } else if (d < 10) {
            const int v = 25 + n(rng);
            p.set(x, y, v, v, v, kRim);
        }
    }));
    pages.push_back(Draw("red rim 0.05 in", [](int x, int y, int d, std::mt19937& rng, Page& p) {
        std::uniform_int_distribution<int> n(-6, 6);
        // Marked to be kept, so this page has no rim pixels to score and only repainting counts.
        if (d < 10) p.set(x, y, 200 + n(rng), 30, 30, kKeep);
    }));
    return pages;
}

// The first two are percentages, of the rim pixels and of the kept pixels; ms is the time in
// milliseconds.
struct Score {
    double leftDark = 0, wrongRepaint = 0, ms = 0;
};

Score Measure(const Page& page, const std::vector<uint8_t>& out, double ms)
{
    int64_t rim = 0, dark = 0, keep = 0, changed = 0;
    for (size_t i = 0; i < page.mark.size(); ++i) {
        if (page.mark[i] == kRim) ++rim, dark += page.luma(out, i) < 128;
        // Changes of up to 40 grey levels are tolerated, while text of 30 painted over with paper
        // of about 238 is far beyond that.
        if (page.mark[i] == kKeep) ++keep, changed += std::abs(page.luma(out, i) - page.luma(page.px, i)) > 40;
    }
    // A page without rim or without kept pixels scores 0 there instead of dividing by zero.
    return Score{rim ? 100.0 * dark / rim : 0, keep ? 100.0 * changed / keep : 0, ms};
}

Score Ours(const Page& page)
{
    // The erosion works in place, so it gets a copy; Measure still needs the drawing to compare
    // with. The copy is made before the clock starts.
    std::vector<uint8_t> img = page.px;
    const int32_t sides[4] = {1, 1, 1, 1};
    // Seeding before each page keeps a page's result independent of the pages handled before it.
    cdcSrand(1);
    const auto t0 = std::chrono::steady_clock::now();
    cdcErodeDarkBorder(0, sides, 0, 0, nullptr, img.data(), 0.25, 0.25, 0.25, 0.25, nullptr, 8, 3, 0, kW, kH, kW * 3,
                       kW, kDpi, kDpi, 0, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return Measure(page, img, ms);
}

bool WritePpm(const std::string& path, const std::vector<uint8_t>& px)
{
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << kW << " " << kH << "\n255\n";
    f.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
    return bool(f);
}

bool ReadPpm(const std::string& path, std::vector<uint8_t>& px)
{
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    // Another size is refused because Measure walks the drawing's pixels and would read past a
    // smaller image.
    if (!(f >> magic >> w >> h >> maxValue) || magic != "P6" || w != kW || h != kH) return false;
    f.get();
    px.resize(size_t(w) * h * 3);
    return bool(f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size())));
}

// unpaper with only its border and black filters, or with all its filters.
const char* const kUnpaperFilters[2] = {
    "--no-deskew --no-mask-scan --no-mask-center --no-wipe --no-grayfilter --no-noisefilter --no-blurfilter "
    "--no-border-align",
    "--no-deskew"};

// The score is written only when all steps succeed; on false the caller's value is untouched.
bool Unpaper(const Page& page, const std::string& dir, const char* filters, Score& score)
{
    const std::string in = dir + "/rim_in.ppm", out = dir + "/rim_out.ppm";
    if (!WritePpm(in, page.px)) return false;
    const std::string cmd = std::string("unpaper --overwrite --quiet ") + filters + " " + in + " " + out +
                            " > /dev/null 2>&1";
    // This time includes starting the process and its file reading and writing, whereas Ours times
    // only the call in memory, so the two are not directly comparable.
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) return false;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::vector<uint8_t> img;
    if (!ReadPpm(out, img)) return false;
    score = Measure(page, img, ms);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    // Looked up once; without unpaper both of its columns show "(not run)" and the engine is still
    // scored.
    const bool peer = std::system("command -v unpaper > /dev/null 2>&1") == 0;
    std::printf("%-18s | %-26s | %-26s | %-26s\n", "page (200 dpi)", "engine: dark left, changed",
                "unpaper border+black", "unpaper all filters");
    for (const Page& page : Pages()) {
        const Score a = Ours(page);
        std::printf("%-18s | %6.2f%% %6.2f%% %7.1f ms | ", page.name.c_str(), a.leftDark, a.wrongRepaint, a.ms);
        // The order of the filter sets must match the last two column titles printed above.
        for (const char* filters : kUnpaperFilters) {
            Score b;
            if (peer && Unpaper(page, dir, filters, b))
                std::printf("%6.2f%% %6.2f%% %7.0f ms | ", b.leftDark, b.wrongRepaint, b.ms);
            else
                std::printf("%-26s | ", "(not run)");
        }
        std::printf("\n");
    }
    return 0;
}
