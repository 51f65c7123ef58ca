// The resolution change of an acquired page: the sizes and contents of reductions,
// enlargement, buffers that cannot be had, and exact-size buffers over many resolution
// pairs so that the address sanitizer sees any byte read or written past a page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "backend/acquisition/resolution_change.h"
#include "tests/pages/page_render.h"
#include "tests/pages/ruler_measure.h"

namespace {

// Gray value of pixel (x, y) of a test page: varied in both directions.
uint8_t Sample(uint32_t x, uint32_t y)
{
    return static_cast<uint8_t>((x * 7 + y * 13 + (x * y) / 5) & 0xFF);
}

std::vector<uint8_t> GrayPage(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> page(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            page[size_t(y) * width + x] = Sample(x, y);
    return page;
}

// The same values in all three channels of a colour page.
std::vector<uint8_t> ColourOf(const std::vector<uint8_t>& gray)
{
    std::vector<uint8_t> page(gray.size() * 3);
    for (size_t i = 0; i < gray.size(); ++i)
        page[3 * i] = page[3 * i + 1] = page[3 * i + 2] = gray[i];
    return page;
}

// Reduces a page held in an exact-size copy into a page buffer of its own size.
struct Reduced {
    SANE_Status status;
    Image_Info info;
    std::vector<uint8_t> buffer;
};

Reduced Reduce(const std::vector<uint8_t>& page, Image_Info info, uint16_t dpi)
{
    Reduced r{SANE_STATUS_GOOD, info, std::vector<uint8_t>(page.size(), 0xEE)};
    r.status = AlterImageResolution(page.data(), page.size(), r.buffer.data(), r.buffer.size(),
                                    &r.info, dpi);
    return r;
}

struct SizeCase {
    const char* name;
    uint32_t width, height;
    uint16_t bits, from, to;
    uint32_t wantWidth, wantHeight, wantBytesPerLine;
};

class ReductionSize : public testing::TestWithParam<SizeCase> {};

// The delivered geometry, and the reducer writes exactly as many lines as it describes.
TEST_P(ReductionSize, GivesTheComputedGeometryAndLines)
{
    const SizeCase& c = GetParam();
    const uint32_t bpl = (c.width * c.bits + 7) / 8;
    std::vector<uint8_t> page(size_t(bpl) * c.height, 0x5A);
    const Reduced r = Reduce(page, Image_Info{c.width, c.height, bpl, c.bits, c.from}, c.to);
    ASSERT_EQ(r.status, SANE_STATUS_GOOD);
    EXPECT_EQ(r.info.Width, c.wantWidth);
    EXPECT_EQ(r.info.Height, c.wantHeight);
    EXPECT_EQ(r.info.BytesPerLine, c.wantBytesPerLine);
    EXPECT_EQ(r.info.BitsPerPixel, c.bits);
    EXPECT_EQ(r.info.Resolution, c.to);

    IP_IMAGEINFO ip{};
    ip.Width = c.width;
    ip.Length = c.height;
    ip.mode = c.bits == 24 ? 2 : (c.bits == 8 ? 1 : 0);
    ip.BitsPerPixel = static_cast<uint8_t>(c.bits);
    ip.XRes = ip.YRes = c.from;
    ip.BytesPerLine = bpl;
    std::vector<uint8_t> out(page.size());
    EXPECT_EQ(DeleteXYPixel(out.data(), page.data(), c.to, c.height, &ip), c.wantHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ReductionSize,
    testing::Values(SizeCase{"Letter300to200", 2550, 3300, 8, 300, 200, 1700, 2200, 1700},
                    SizeCase{"Letter300to150", 2550, 3300, 8, 300, 150, 1275, 1650, 1275},
                    SizeCase{"Colour100to75Odd", 35, 39, 24, 100, 75, 26, 29, 78},
                    SizeCase{"Gray150to50Odd", 41, 35, 8, 150, 50, 13, 11, 13},
                    SizeCase{"Lineart300to100", 100, 30, 1, 300, 100, 33, 10, 5}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// 300 to 150 dpi: both weights are exactly one half, so output pixel k of line j is
// source pixel 2k of line 2j.
TEST(ReductionContent, HalvingTakesEvenPixelsOfEvenLines)
{
    const uint32_t w = 2550, h = 3300;
    const std::vector<uint8_t> page = GrayPage(w, h);
    const Reduced r = Reduce(page, Image_Info{w, h, w, 8, 300}, 150);
    ASSERT_EQ(r.status, SANE_STATUS_GOOD);
    for (uint32_t j = 0; j < r.info.Height; ++j)
        for (uint32_t k = 0; k < r.info.Width; ++k)
            ASSERT_EQ(r.buffer[size_t(j) * r.info.BytesPerLine + k], page[size_t(2 * j) * w + 2 * k])
                << "line " << j << " pixel " << k;
}

// 300 to 200 dpi keeps the first line and pixel; a colour page mixes each channel with
// the weights of the gray page of the same values.
TEST(ReductionContent, ColourChannelsMixLikeGray)
{
    const uint32_t w = 255, h = 331;
    const std::vector<uint8_t> gray = GrayPage(w, h);
    const Reduced g = Reduce(gray, Image_Info{w, h, w, 8, 300}, 200);
    const Reduced c = Reduce(ColourOf(gray), Image_Info{w, h, 3 * w, 24, 300}, 200);
    ASSERT_EQ(g.status, SANE_STATUS_GOOD);
    ASSERT_EQ(c.status, SANE_STATUS_GOOD);
    ASSERT_EQ(c.info.Width, g.info.Width);
    ASSERT_EQ(c.info.BytesPerLine, 3 * g.info.BytesPerLine);
    EXPECT_EQ(g.buffer[0], gray[0]);
    for (size_t i = 0; i < size_t(g.info.Width) * g.info.Height; ++i)
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_EQ(c.buffer[3 * i + ch], g.buffer[i]) << "sample " << i << " channel " << ch;
}

// Where output sample k >= 1 of a reduction is mixed: the first source sample j whose
// running weight j x wei reaches k millions, and the overshoot d there. The sample gets
// 1000000 - d of source j and d of source j - 1.
struct Mix {
    int64_t j, d;
};

Mix MixOf(int64_t k, int64_t wei)
{
    const int64_t j = (k * 1000000 + wei - 1) / wei;
    return {j, j * wei - k * 1000000};
}

// The reduction of a gray page in double precision, rounded once at the end, with the
// reducer's weights: lines by the ratio of the resolutions, pixels by the single-precision
// pixel weight, the last source sample past the end.
std::vector<uint8_t> ExactReduction(const std::vector<uint8_t>& page, uint32_t w, uint32_t h,
                                    uint16_t from, uint16_t to)
{
    const int64_t lines = int64_t{to} * h / from, pixels = int64_t{to} * w / from;
    const int64_t lineWei = (int64_t{to} * 1000000 + from - 1) / from;
    const auto pixelWei = static_cast<int64_t>(float(pixels) * 1000000.0f / float(w));
    auto taps = [](int64_t k, int64_t wei, int64_t last) {
        if (k == 0)
            return Mix{0, 0};
        const Mix m = MixOf(k, wei);
        return m.j > last ? Mix{last, 0} : m;
    };
    std::vector<uint8_t> out;
    for (int64_t k = 0; k < lines; ++k) {
        const Mix y = taps(k, lineWei, h - 1);
        for (int64_t n = 0; n < pixels; ++n) {
            const Mix x = taps(n, pixelWei, w - 1);
            auto row = [&](int64_t line) {
                const double later = page[size_t(line) * w + size_t(x.j)];
                const double earlier = x.d ? page[size_t(line) * w + size_t(x.j - 1)] : later;
                return (later * double(1000000 - x.d) + earlier * double(x.d)) / 1e6;
            };
            const double v = (row(y.j) * double(1000000 - y.d) + (y.d ? row(y.j - 1) : 0.0) * double(y.d)) / 1e6;
            out.push_back(static_cast<uint8_t>(std::floor(v + 0.5)));
        }
    }
    return out;
}

// The two integer passes of the reducer stay within one level of the exact mix.
TEST(ReductionContent, StaysWithinOneLevelOfTheExactMix)
{
    const uint16_t pairs[][2] = {{300, 200}, {300, 150}, {200, 75}, {200, 173}, {300, 250}, {600, 301}};
    for (const auto& pair : pairs) {
        const uint32_t w = pair[0], h = pair[0] / 2;
        std::vector<uint8_t> page(size_t(w) * h);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
        const Reduced r = Reduce(page, Image_Info{w, h, w, 8, pair[0]}, pair[1]);
        ASSERT_EQ(r.status, SANE_STATUS_GOOD);
        const std::vector<uint8_t> exact = ExactReduction(page, w, h, pair[0], pair[1]);
        ASSERT_EQ(size_t(r.info.Width) * r.info.Height, exact.size());
        for (size_t i = 0; i < exact.size(); ++i)
            ASSERT_LE(std::abs(int(r.buffer[i]) - int(exact[i])), 1)
                << pair[0] << " to " << pair[1] << " dpi, sample " << i;
    }
}

// A flat page keeps its level through every reduction and enlargement, gray and colour.
TEST(ResolutionChangeContent, FlatPagesStayFlat)
{
    const uint16_t dpis[] = {75, 100, 150, 173, 200, 250, 300, 600};
    for (uint16_t bits : {8, 24})
        for (uint8_t level : {0, 128, 255})
            for (uint16_t from : dpis)
                for (uint16_t to : dpis) {
                    if (to == from)
                        continue;
                    const uint32_t w = from / 2, h = from / 4, bpl = w * bits / 8;
                    const std::vector<uint8_t> page(size_t(bpl) * h, level);
                    Image_Info info{w, h, bpl, bits, from};
                    std::vector<uint8_t> out(size_t(to) * to / 4 * bits / 8 + page.size(), 0xEE);
                    ASSERT_EQ(AlterImageResolution(page.data(), page.size(), out.data(), out.size(),
                                                   &info, to),
                              SANE_STATUS_GOOD);
                    for (size_t i = 0; i < size_t(info.Height) * info.BytesPerLine; ++i)
                        ASSERT_EQ(out[i], level) << bits << " bits, " << from << " to " << to
                                                 << " dpi, byte " << i;
                }
}

// A reduced quarter-inch ruler keeps its scale: its lines lie where the ruler puts them at
// the new resolution, within one pixel, gray, colour and lineart alike.
TEST(ReductionContent, RulerKeepsItsScale)
{
    namespace pages = pelvox::pages;
    pages::ContentChoice ruler;
    ruler.kind = pages::ContentKind::kRuler;
    const uint16_t pairs[][2] = {{200, 75}, {200, 100}, {200, 150}, {200, 173}, {300, 150}, {300, 250}, {600, 301}};
    for (uint16_t bits : {1, 8, 24})
        for (const auto& pair : pairs) {
            // Two inches by one and a half, lineart in whole bytes.
            const pages::Geometry g{pair[0] * 2u / 8 * 8, pair[0] * 3u / 2, bits, pair[0]};
            const std::vector<uint8_t> page = pages::RenderPage(ruler, g, 1, 0);
            const Reduced r = Reduce(page, Image_Info{g.pixels, g.lines, g.BytesPerLine(), bits, pair[0]}, pair[1]);
            ASSERT_EQ(r.status, SANE_STATUS_GOOD);
            std::vector<uint8_t> gray(size_t(r.info.Width) * r.info.Height);
            for (size_t y = 0; y < r.info.Height; ++y)
                for (size_t x = 0; x < r.info.Width; ++x) {
                    const uint8_t* row = r.buffer.data() + y * r.info.BytesPerLine;
                    gray[y * r.info.Width + x] =
                        bits == 1 ? (GetPixelValue(row, int64_t(x)) ? 0 : 255) : row[x * (bits / 8)];
                }
            const pages::RulerLines lines = pages::MeasureRuler(gray, r.info.Width, r.info.Height);
            EXPECT_EQ(pages::CheckRulerLines(lines.down, pair[1], r.info.Width, 1.0), "")
                << bits << " bits, " << pair[0] << " to " << pair[1] << " dpi";
            EXPECT_EQ(pages::CheckRulerLines(lines.across, pair[1], r.info.Height, 1.0), "")
                << bits << " bits, " << pair[0] << " to " << pair[1] << " dpi";
        }
}

// Nearest neighbour for lineart: a third of the resolution keeps every third pixel.
TEST(ReductionContent, LineartKeepsNearestPixels)
{
    const uint32_t w = 24, h = 6;
    std::vector<uint8_t> page(3 * h);
    for (uint32_t y = 0; y < h; ++y) {
        page[3 * y] = 0x92;      // 1001 0010: pixels 0, 3, 6 set
        page[3 * y + 1] = 0x49;  // 0100 1001: pixels 9, 12, 15 set
        page[3 * y + 2] = 0x24;  // 0010 0100: pixels 18, 21 set
    }
    const Reduced r = Reduce(page, Image_Info{w, h, 3, 1, 300}, 100);
    ASSERT_EQ(r.status, SANE_STATUS_GOOD);
    ASSERT_EQ(r.info.Width, 8u);
    ASSERT_EQ(r.info.BytesPerLine, 1u);
    for (uint32_t y = 0; y < r.info.Height; ++y)
        EXPECT_EQ(r.buffer[y], 0xFF) << "line " << y;
}

// Every pair below 600 dpi on odd and one-line pages, each depth, with buffers of
// exactly the page's size; wide rows reach the end of the single-precision pixel weight.
TEST(ReductionBounds, StaysInsideExactBuffersForAnyPair)
{
    const uint16_t dpis[] = {50, 75, 100, 150, 199, 200, 240, 300, 599, 600};
    const uint32_t sizes[][2] = {{1, 1}, {2, 2}, {1, 7}, {7, 3}, {35, 39}, {41, 35}, {1772, 2}};
    for (uint16_t bits : {1, 8, 24})
        for (const auto& size : sizes)
            for (uint16_t from : dpis)
                for (uint16_t to : dpis) {
                    if (to >= from)
                        continue;
                    const uint32_t bpl = (size[0] * bits + 7) / 8;
                    std::vector<uint8_t> page(size_t(bpl) * size[1], 0x77);
                    const Reduced r = Reduce(page, Image_Info{size[0], size[1], bpl, bits, from}, to);
                    ASSERT_EQ(r.status, SANE_STATUS_GOOD);
                    const uint64_t want = uint64_t{to} * size[1] / from;
                    ASSERT_EQ(r.info.Height, want) << size[0] << "x" << size[1] << " " << from << "->" << to;
                    // A flat page stays flat wherever a sample was written.
                    if (bits != 1 && r.info.Width > 0 && want >= 2) {
                        ASSERT_EQ(r.buffer[size_t(r.info.Height) * r.info.BytesPerLine - 1], 0x77);
                    }
                }
}

void* NoMemory(size_t)
{
    return nullptr;
}

// A scaler that cannot get its buffers leaves the page and its description as they were,
// and the next page is reduced normally.
TEST(ReductionFailure, NoBufferGivesNoMemoryAndTouchesNothing)
{
    const std::vector<uint8_t> page = GrayPage(40, 30);
    const Image_Info info{40, 30, 40, 8, 150};
    g_pfnScaleAlloc = NoMemory;
    const Reduced failed = Reduce(page, info, 100);
    g_pfnScaleAlloc = std::malloc;
    EXPECT_EQ(failed.status, SANE_STATUS_NO_MEM);
    EXPECT_EQ(failed.info.Width, 40u);
    EXPECT_EQ(failed.info.Height, 30u);
    EXPECT_EQ(failed.info.Resolution, 150);
    EXPECT_EQ(failed.buffer, std::vector<uint8_t>(page.size(), 0xEE));

    const Reduced next = Reduce(page, info, 100);
    EXPECT_EQ(next.status, SANE_STATUS_GOOD);
    EXPECT_EQ(next.buffer[0], page[0]);
}

// Descriptions the buffers cannot honour are refused before a byte is moved.
TEST(ReductionFailure, RefusesDescriptionsTheBuffersDoNotHold)
{
    struct Case {
        const char* what;
        Image_Info info;
        size_t src, dest;
        uint16_t to;
        SANE_Status want;
    } cases[] = {
        {"page larger than its copy", {40, 30, 40, 8, 300}, 40 * 29, 40 * 30, 150, SANE_STATUS_INVAL},
        {"rows shorter than the width", {40, 30, 39, 8, 300}, 40 * 30, 40 * 30, 150, SANE_STATUS_INVAL},
        {"unknown depth", {40, 30, 80, 16, 300}, 80 * 30, 80 * 30, 150, SANE_STATUS_INVAL},
        {"no source resolution", {40, 30, 40, 8, 0}, 40 * 30, 40 * 30, 150, SANE_STATUS_INVAL},
        {"enlargement past the buffer", {40, 30, 40, 8, 150}, 40 * 30, 40 * 30, 300, SANE_STATUS_NO_MEM},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> src(c.src, 1), dest(c.dest, 2);
        Image_Info info = c.info;
        EXPECT_EQ(AlterImageResolution(src.data(), src.size(), dest.data(), dest.size(), &info, c.to),
                  c.want) << c.what;
        EXPECT_EQ(info.Width, c.info.Width) << c.what;
        EXPECT_EQ(info.Resolution, c.info.Resolution) << c.what;
        EXPECT_EQ(dest, std::vector<uint8_t>(c.dest, 2)) << c.what;
    }
}

// Bilinear enlargement keeps the corners and interpolates between them; lineart is cut
// to whole bytes first.
TEST(Enlargement, InterpolatesGrayAndScalesLineart)
{
    const std::vector<uint8_t> gray = {0, 200, 200, 0};
    std::vector<uint8_t> out(9);
    Image_Info info{2, 2, 2, 8, 100};
    ASSERT_EQ(AlterImageResolution(gray.data(), gray.size(), out.data(), out.size(), &info, 150),
              SANE_STATUS_GOOD);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 100, 200, 100, 100, 100, 200, 100, 0}));

    // 10 pixels, cut to 8: left half black, doubled to 20 pixels in rows of 3 bytes.
    const std::vector<uint8_t> lineart = {0xF0, 0xC0, 0xF0, 0xC0};
    std::vector<uint8_t> big(4 * 3, 0x55);
    Image_Info bw{10, 2, 2, 1, 100};
    ASSERT_EQ(AlterImageResolution(lineart.data(), lineart.size(), big.data(), big.size(), &bw, 200),
              SANE_STATUS_GOOD);
    EXPECT_EQ(bw.Width, 20u);
    EXPECT_EQ(bw.BytesPerLine, 3u);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(big[3 * row], 0xFF) << row;
        EXPECT_EQ(big[3 * row + 2], 0x00) << row;
    }
}

}  // namespace
