// Scaling stages: output line counts per packet, the bilinear grid across packet borders
// (values worked out by hand), flat pages and the bilinear sums against an exact one,
// nearest-neighbour and replicating enlargement.

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/driver/pipeline/stage_runner.h"

namespace {

CImageProcess_Parameter_Scale Scale(DWORD srcWidth, DWORD srcLength, DWORD destWidth, DWORD destLength,
                                    DWORD bits)
{
    CImageProcess_Parameter_Scale p{};
    p.dwSrcWidth = srcWidth;
    p.dwSrcLength = srcLength;
    p.dwDestWidth = destWidth;
    p.dwDestLength = destLength;
    p.dwBitsPerPixel = bits;
    return p;
}

CImageProcess_Parameter_Scale Fraction(DWORD width, DWORD numerator, DWORD denominator, DWORD bits)
{
    CImageProcess_Parameter_Scale p = Scale(width, 0, width, 0, bits);
    p.blUseYRateFraction = 1;
    p.dwYRateFraction[0] = numerator;
    p.dwYRateFraction[1] = denominator;
    return p;
}

// Lines out of each packet, for both scalers that count them.
TEST(ScalingStages, OutputLinesPerPacket)
{
    struct Case {
        const char* name;
        CImageProcess_Parameter_Scale param;
        std::vector<DWORD> packets;
        std::vector<DWORD> expected;
    } cases[] = {
        {"halving by page totals", Scale(1, 10, 1, 5, 8), {5, 5}, {2, 3}},
        {"first packet rounding to nothing", Scale(1, 100, 10, 10, 8), {3, 3, 4}, {1, 0, 0}},
        {"empty packet changes nothing", Scale(1, 10, 1, 5, 8), {3, 0, 3, 4}, {1, 0, 2, 2}},
        {"rate fraction ignores the totals", Fraction(1, 1, 2, 8), {3, 3, 3, 5}, {1, 1, 1, 2}},
        {"enlarging", Scale(1, 4, 1, 10, 8), {1, 1, 2}, {2, 3, 5}},
    };
    for (const Case& c : cases) {
        for (DWORD id : {DWORD(IMAGE_PROCESS_BILINEAR_SCALE), DWORD(IMAGE_PROCESS_NEAREST_SCALE)}) {
            StageRunner runner(id, c.param);
            ASSERT_TRUE(runner.blInitialized) << c.name;
            ASSERT_TRUE(runner.chain.Reset());
            const size_t outLine = c.param.dwDestWidth;
            for (size_t i = 0; i < c.packets.size(); ++i) {
                const Bytes out = runner.Packet(PatternPage(c.packets[i] * c.param.dwSrcWidth));
                EXPECT_EQ(out.size(), c.expected[i] * outLine) << c.name << ", stage " << id << ", packet " << i;
            }
        }
    }
}

// Lines 0, 10, ..., 90 halved by the page totals: the grid steps 9/4 lines, so the
// outputs sit at 0, 2.25, 4.5, 6.75 and 9 (0, 22.5, 45, 67.5, 90, rounded). A packet
// border inside a step reaches back into the previous packet's lines.
TEST(ScalingStages, BilinearGridRunsOnAcrossPackets)
{
    const auto param = Scale(1, 10, 1, 5, 8);
    StageRunner runner(IMAGE_PROCESS_BILINEAR_SCALE, param);
    Bytes page;
    for (BYTE v = 0; v < 100; v += 10)
        page.push_back(v);
    const Bytes expected = {0, 23, 45, 68, 90};
    EXPECT_EQ(runner.Page(page, 1), expected);
    for (size_t lines : {2, 3, 5, 7})
        EXPECT_EQ(runner.Page(page, 1, lines), expected) << lines << " lines per packet";
}

TEST(ScalingStages, BilinearAtEqualSizesCopies)
{
    for (DWORD bits : {8u, 24u}) {
        const auto param = Scale(5, 7, 5, 7, bits);
        StageRunner runner(IMAGE_PROCESS_BILINEAR_SCALE, param);
        const size_t line = 5 * bits / 8;
        const Bytes page = PatternPage(line * 7);
        EXPECT_EQ(runner.Page(page, line), page) << bits;
        ExpectSameInAnyPackets(runner, page, line);
    }
}

// Three colour pixels to two: the second output pixel sits halfway between pixels 1 and 2
// (halves round up).
TEST(ScalingStages, BilinearColourColumns)
{
    const auto param = Scale(3, 2, 2, 2, 24);
    StageRunner runner(IMAGE_PROCESS_BILINEAR_SCALE, param);
    const Bytes page = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 255, 1, 100, 155, 201, 9, 8, 7};
    EXPECT_EQ(runner.Page(page, 9), (Bytes{10, 20, 30, 55, 65, 75, 0, 255, 1, 55, 82, 104}));
}

TEST(ScalingStages, BilinearRateFractionStaysWithinTheHistory)
{
    // Every packet of 3 lines at 1/2 leaves the grid a line further behind; the scaler
    // keeps to the lines it still holds.
    const auto param = Fraction(4, 1, 2, 8);
    StageRunner runner(IMAGE_PROCESS_BILINEAR_SCALE, param);
    ASSERT_TRUE(runner.chain.Reset());
    for (int packet = 0; packet < 12; ++packet)
        EXPECT_EQ(runner.Packet(Bytes(12, BYTE(20 * packet))).size(), 4u) << packet;
}

// The resolution the reference model scans a request at: 200, 300 and 600 as they are,
// below 200 at 200, up to 300 at 300, above at 600.
DWORD ScanResolution(DWORD dwDpi)
{
    return dwDpi <= 200 ? 200 : (dwDpi <= 300 ? 300 : 600);
}

// A page of half an inch by a fifth at every offered resolution: what the driver's
// resize gets from the scanner's resolution and makes for the asked one.
CImageProcess_Parameter_Scale PageScale(DWORD dwDpi, DWORD dwBits)
{
    const DWORD dwFrom = ScanResolution(dwDpi);
    return Scale(dwFrom / 2, dwFrom / 5, dwDpi / 2, dwDpi / 5, dwBits);
}

// A flat page keeps its level exactly through both scalers, at every resolution the
// backend offers, fed in packets of 7 lines so that the grid crosses packet borders. It
// exists for weights that did not sum to one and passes that truncated, which turned
// white to 253 at the resolutions the driver resizes, and for weights wrong at one ratio
// alone (20:11, 110 and 330 dpi), which a sample of the resolutions missed.
TEST(ScalingStages, FlatPagesStayFlatAcrossTheOfferedResolutions)
{
    for (DWORD id : {DWORD(IMAGE_PROCESS_BILINEAR_SCALE), DWORD(IMAGE_PROCESS_NEAREST_SCALE)})
        for (DWORD bits : {8u, 24u})
            for (DWORD dpi = 75; dpi <= 600; ++dpi) {
                const auto param = PageScale(dpi, bits);
                StageRunner runner(id, param);
                ASSERT_TRUE(runner.blInitialized);
                const size_t line = size_t(param.dwSrcWidth) * bits / 8;
                for (BYTE level : {0, 128, 255}) {
                    const Bytes out = runner.Page(Bytes(line * param.dwSrcLength, level), line, 7);
                    ASSERT_EQ(out.size(), size_t(param.dwDestWidth) * bits / 8 * param.dwDestLength);
                    for (size_t i = 0; i < out.size(); ++i)
                        ASSERT_EQ(out[i], level) << "stage " << id << ", " << bits << " bits, " << dpi
                                                 << " dpi, byte " << i;
                }
            }
}

// A patterned page comes out the same however it is cut into packets, at every resolution
// the driver scales to and with each scaler at each depth it takes: a page the scanner
// sends in pieces is the page sent whole. Packets of single lines, a few lines, and
// lengths that fall across the page unevenly.
TEST(ScalingStages, ScaledPageIsTheSameInAnyPacketsAtEveryResolution)
{
    const std::pair<DWORD, DWORD> scalers[] = {{IMAGE_PROCESS_BILINEAR_SCALE, 8},
                                               {IMAGE_PROCESS_BILINEAR_SCALE, 24},
                                               {IMAGE_PROCESS_NEAREST_SCALE, 1},
                                               {IMAGE_PROCESS_NEAREST_SCALE, 8},
                                               {IMAGE_PROCESS_NEAREST_SCALE, 24}};
    for (const auto& [id, bits] : scalers)
        for (DWORD dpi = 75; dpi <= 600; ++dpi) {
            if (ScanResolution(dpi) == dpi)
                continue;
            const auto param = PageScale(dpi, bits);
            StageRunner runner(id, param);
            ASSERT_TRUE(runner.blInitialized);
            const size_t line = size_t(param.dwSrcWidth) * bits / 8;
            const Bytes page = PatternPage(line * param.dwSrcLength, dpi);
            const Bytes whole = runner.Page(page, line);
            for (size_t lines : {1, 37, 59})
                ASSERT_EQ(runner.Page(page, line, lines), whole) << "stage " << id << ", " << bits << " bits, "
                                                                 << dpi << " dpi, " << lines << " lines per packet";
        }
}

// Sample and fraction of position a over n samples; past the last sample, the last.
std::pair<size_t, double> Tap(double a, DWORD n)
{
    if (a > double(n) - 1)
        return {n - 1, 0.0};
    const double m = std::floor(a);
    return {size_t(m), a - m};
}

// The bilinear resize in double precision, rounded once at the end, over the positions
// the stage samples: across at i * S / D, down at j * (S - 1) / (D - 1).
Bytes ExactBilinear(const Bytes& page, const CImageProcess_Parameter_Scale& p)
{
    const size_t c = p.dwBitsPerPixel / 8;
    const size_t line = size_t(p.dwSrcWidth) * c;
    const double across = double(p.dwSrcWidth) / p.dwDestWidth;
    const double down = (double(p.dwSrcLength) - 1) / (double(p.dwDestLength) - 1);
    Bytes out;
    for (DWORD j = 0; j < p.dwDestLength; ++j) {
        const auto [y, fy] = Tap(j * down, p.dwSrcLength);
        for (DWORD i = 0; i < p.dwDestWidth; ++i) {
            const auto [x, fx] = Tap(i * across, p.dwSrcWidth);
            for (size_t k = 0; k < c; ++k) {
                auto at = [&](size_t dx, size_t dy) {
                    return double(page[(y + (fy > 0 ? dy : 0)) * line + (x + (fx > 0 ? dx : 0)) * c + k]);
                };
                const double v = (1 - fy) * ((1 - fx) * at(0, 0) + fx * at(1, 0)) +
                                 fy * ((1 - fx) * at(0, 1) + fx * at(1, 1));
                out.push_back(BYTE(std::floor(v + 0.5)));
            }
        }
    }
    return out;
}

// The fixed-point sums stay within one level of the exact ones, reducing and enlarging.
TEST(ScalingStages, BilinearStaysWithinOneLevelOfTheExactSums)
{
    const DWORD pairs[][2] = {{200, 75}, {200, 100}, {200, 150}, {200, 173}, {300, 250}, {600, 301}, {100, 173}};
    for (DWORD bits : {8u, 24u})
        for (const auto& pair : pairs) {
            const auto param = Scale(pair[0] / 2, pair[0] / 5, pair[1] / 2, pair[1] / 5, bits);
            StageRunner runner(IMAGE_PROCESS_BILINEAR_SCALE, param);
            const size_t line = size_t(param.dwSrcWidth) * bits / 8;
            const Bytes page = PatternPage(line * param.dwSrcLength);
            const Bytes exact = ExactBilinear(page, param);
            const Bytes out = runner.Page(page, line);
            ASSERT_EQ(out.size(), exact.size());
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_LE(std::abs(int(out[i]) - int(exact[i])), 1)
                    << bits << " bits, " << pair[0] << " to " << pair[1] << " dpi, byte " << i;
        }
}

Bytes ScaledOneBitPage(const Bytes& page, size_t srcBytes, const std::vector<size_t>& lines,
                       const std::vector<size_t>& columns)
{
    Bytes out((columns.size() / 8) * lines.size(), 0);
    size_t at = 0;
    for (size_t line : lines)
        for (size_t x = 0; x < columns.size(); ++x, ++at) {
            const size_t b = columns[x];
            if (page[line * srcBytes + b / 8] & (0x80 >> (b % 8)))
                out[at / 8] |= BYTE(0x80 >> (at % 8));
        }
    return out;
}

TEST(ScalingStages, NearestOneBitDoubling)
{
    const auto param = Scale(8, 2, 16, 4, 1);
    StageRunner runner(IMAGE_PROCESS_NEAREST_SCALE, param);
    const Bytes page = {0xB2, 0x4D};
    std::vector<size_t> columns;
    for (size_t i = 0; i < 16; ++i)
        columns.push_back(std::min<size_t>((i + 1) / 2, 7));  // trunc(i / 2 + 0.5), last to last
    EXPECT_EQ(runner.Page(page, 1), ScaledOneBitPage(page, 1, {0, 0, 1, 1}, columns));
}

TEST(ScalingStages, NearestPicksWholePixels)
{
    // Gray 6 to 3 columns and 4 to 2 lines: columns 0, 2, 4 of lines 0 and 2.
    const auto gray = Scale(6, 4, 3, 2, 8);
    StageRunner grayRunner(IMAGE_PROCESS_NEAREST_SCALE, gray);
    Bytes page(24);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = BYTE(i);
    EXPECT_EQ(grayRunner.Page(page, 6), (Bytes{0, 2, 4, 12, 14, 16}));

    // Colour 2 to 3 pixels: the ratio 2/3 maps the outputs to pixels 0, 1 and 1.
    const auto colour = Scale(2, 1, 3, 1, 24);
    StageRunner colourRunner(IMAGE_PROCESS_NEAREST_SCALE, colour);
    EXPECT_EQ(colourRunner.Page({1, 2, 3, 4, 5, 6}, 6), (Bytes{1, 2, 3, 4, 5, 6, 4, 5, 6}));
}

// The line grid of the nearest scaler runs on across packets: halving ten lines picks
// lines 0, 2, 4, 6, 8 however they are fed; in packets of five, line 4 lies in the first
// packet and is reached back for by the second.
TEST(ScalingStages, NearestLineGridRunsOnAcrossPackets)
{
    const auto param = Scale(1, 10, 1, 5, 8);
    StageRunner runner(IMAGE_PROCESS_NEAREST_SCALE, param);
    const Bytes page = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(runner.Page(page, 1), (Bytes{0, 2, 4, 6, 8}));
    for (size_t lines : {1, 3, 5, 7})
        EXPECT_EQ(runner.Page(page, 1, lines), (Bytes{0, 2, 4, 6, 8})) << lines << " lines per packet";
}

TEST(ScalingStages, HighQualityScaleUpReplicates)
{
    const auto param = Scale(3, 2, 6, 4, 8);
    StageRunner runner(IMAGE_PROCESS_HIGH_QUALITY_SCALE_UP, param);
    const Bytes page = {1, 2, 3, 4, 5, 6};
    const Bytes line0 = {1, 1, 2, 2, 3, 3}, line1 = {4, 4, 5, 5, 6, 6};
    Bytes expected;
    for (const Bytes* line : {&line0, &line0, &line1, &line1})
        expected.insert(expected.end(), line->begin(), line->end());
    EXPECT_EQ(runner.Page(page, 3), expected);
    EXPECT_EQ(runner.Page(page, 3, 1), expected);
}

} // namespace
