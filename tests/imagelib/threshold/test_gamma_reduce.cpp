// The reduction's two named paths against a plain per-pixel reference, over N = 2, 3, 4
// and gray and colour sources, and the entry's choice between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "imagelib/threshold/gamma_reduce.h"

namespace {

using namespace orvel;

constexpr int kPixel = 11, kLine = 9, kPad = 3;
constexpr uint32_t kPercent = 300;  // a limit of 2 cells: the third lowest cell sets the level

struct Source {
    std::string name;
    int bytesPerPixel, colourOffset, filter;
};

const Source kSources[] = {
    {"Gray", 1, 0, 0},
    {"Luminance", 3, 0, 0},
    {"Green", 3, 0, 2},
    {"PadFirstBlue", 4, 1, 5},  // a filter above 3 takes the last colour byte
};

struct Page {
    std::vector<uint8_t> bytes;
    SourcePage page;
};

// Spread values, spare row bytes 0x77 that must never reach the images.
Page makePage(const Source& s)
{
    Page p;
    const int rowBytes = kPixel * s.bytesPerPixel + kPad;
    p.bytes.assign(size_t(rowBytes) * kLine, 0x77);
    uint32_t noise = 12345;
    for (int y = 0; y < kLine; ++y)
        for (int i = 0; i < kPixel * s.bytesPerPixel; ++i) {
            noise = noise * 1103515245u + 12345u;
            p.bytes[size_t(y) * rowBytes + i] = uint8_t(noise >> 16);
        }
    p.page.data = p.bytes.data();
    p.page.pixel = kPixel;
    p.page.line = kLine;
    p.page.stride = rowBytes;
    p.page.bytesPerPixel = s.bytesPerPixel;
    p.page.colourOffset = s.colourOffset;
    p.page.colorFilter = s.filter;
    return p;
}

struct Expected {
    std::vector<uint8_t> gamma, reduced;
    uint8_t dark;
};

Expected reference(const Page& p, int n, const uint8_t* table)
{
    const SourcePage& s = p.page;
    Expected e;
    e.gamma.resize(size_t(kPixel) * kLine);
    for (int y = 0; y < kLine; ++y)
        for (int x = 0; x < kPixel; ++x) {
            const uint8_t* px = s.data + y * s.stride + x * s.bytesPerPixel;
            int g = px[0];
            if (s.bytesPerPixel > 1) {
                const uint8_t* c = px + s.colourOffset;
                g = s.colorFilter == 0 ? (3 * c[0] + 6 * c[1] + c[2]) / 10 : c[s.colorFilter > 3 ? 2 : s.colorFilter - 1];
            }
            e.gamma[size_t(y) * kPixel + x] = table ? table[g] : uint8_t(g);
        }
    const int cols = kPixel / n, rows = kLine / n;
    e.reduced.assign(size_t(cols) * (rows + 1), 0xEE);  // the spare row stays as it was
    uint64_t hist[256] = {};
    for (int by = 0; by < rows; ++by)
        for (int bx = 0; bx < cols; ++bx) {
            int sum = 0;
            for (int dy = 0; dy < n; ++dy)
                for (int dx = 0; dx < n; ++dx)
                    sum += e.gamma[size_t(by * n + dy) * kPixel + bx * n + dx];
            e.reduced[size_t(by) * cols + bx] = uint8_t(sum / (n * n));
            ++hist[sum / (n * n)];
        }
    const uint64_t limit = uint64_t(kPercent) * kPixel * kLine / 10000;
    e.dark = 1;
    uint64_t run = 0;
    for (int v = 0; v < 256; ++v)
        if ((run += hist[v]) > limit) {
            e.dark = uint8_t((v + 1) % 256);
            break;
        }
    return e;
}

struct Result {
    std::vector<uint8_t> gamma, reduced;
    uint8_t dark;
};

template <typename Call>
Result run(int n, Call call)
{
    Result r;
    r.gamma.assign(size_t(kPixel) * kLine, 0);
    r.reduced.assign(size_t(kPixel / n) * (kLine / n + 1), 0xEE);
    r.dark = call(r.gamma.data(), r.reduced.data());
    return r;
}

void expectSame(const Result& r, const Expected& e, const std::string& what)
{
    EXPECT_EQ(r.gamma, e.gamma) << what;
    EXPECT_EQ(r.reduced, e.reduced) << what;
    EXPECT_EQ(r.dark, e.dark) << what;
}

// The curve path for every source, the plain colour path for colour sources, and the
// entry taking each of them under its conditions (level below 166 or forced; colour
// page at 166 and up).
TEST(GammaReducePaths, MatchTheReferenceAndAreTheEntrysPaths)
{
    constexpr uint8_t kDarkPage = 120, kLightPage = 200;
    uint8_t curve[256];
    BuildGammaTable(kDarkPage, curve);
    for (const Source& s : kSources)
        for (int n : {2, 3, 4}) {
            const Page p = makePage(s);
            const std::string what = s.name + " N=" + std::to_string(n);
            const Expected curved = reference(p, n, curve);
            expectSame(run(n, [&](uint8_t* g, uint8_t* r) { return GammaReduce(p.page, g, r, kDarkPage, kPercent, n); }),
                       curved, "GammaReduce " + what);
            expectSame(run(n, [&](uint8_t* g, uint8_t* r) {
                           return ConvertGamma(p.page, n, kDarkPage, kPercent, 0, g, r);
                       }),
                       curved, "entry, dark page " + what);
            if (s.bytesPerPixel == 1)
                continue;
            const Expected plain = reference(p, n, nullptr);
            expectSame(run(n, [&](uint8_t* g, uint8_t* r) { return ColorReduce(p.page, g, r, kPercent, n); }), plain,
                       "ColorReduce " + what);
            expectSame(run(n, [&](uint8_t* g, uint8_t* r) {
                           return ConvertGamma(p.page, n, kLightPage, kPercent, 0, g, r);
                       }),
                       plain, "entry, light page " + what);
        }
}

}  // namespace
