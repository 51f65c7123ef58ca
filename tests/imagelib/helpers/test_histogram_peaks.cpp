// Histogram smoothing, the peak pass and the peak measures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/helpers/histogram_peaks.h"
#include "imagelib/helpers/peak_pass.h"

namespace {

// Exactly 256 counts on the heap, so a read past either end is seen.
using Histogram = std::vector<int32_t>;

Histogram Bell(std::initializer_list<std::pair<int, double>> peaks, double sigma)
{
    Histogram h(256, 0);
    for (int k = 0; k < 256; ++k)
        for (const auto& [centre, height] : peaks)
            h[k] += int32_t(height * std::exp(-(k - centre) * (k - centre) / (2 * sigma * sigma)));
    return h;
}

int32_t Total(const Histogram& h)
{
    int32_t n = 0;
    for (int32_t v : h) n += v;
    return n;
}

TEST(HistogramSmoothing, KernelAndTruncatedEnds)
{
    Histogram flat(256, 16);
    SmoothHistogram5Tap(flat.data());
    EXPECT_EQ(flat[0], 11);
    EXPECT_EQ(flat[1], 15);
    EXPECT_EQ(flat[2], 16);
    EXPECT_EQ(flat[253], 16);
    EXPECT_EQ(flat[254], 15);
    EXPECT_EQ(flat[255], 11);

    Histogram spike(256, 0);
    spike[100] = 160;
    SmoothHistogram5Tap(spike.data());
    EXPECT_EQ(Histogram(spike.begin() + 97, spike.begin() + 104), (Histogram{0, 10, 40, 60, 40, 10, 0}));

    Histogram sum(256, 1);
    int32_t total = 5;
    AccumulateHistogram(spike.data(), 7, sum.data(), &total);
    EXPECT_EQ(sum[100], 61);
    EXPECT_EQ(sum[0], 1);
    EXPECT_EQ(total, 12);
}

TEST(PeakPass, ConfirmsAfterTenLowerBins)
{
    Histogram late(256, 0);
    late[250] = 900;  // fewer than ten bins follow: never confirmed
    late[0] = 3;
    PeakPassResult r = RunPeakPass(late.data());
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.main.position, 0);
    EXPECT_EQ(r.main.height, 3);

    Histogram plateau(256, 0);
    for (int k = 40; k <= 45; ++k) plateau[k] = 50;  // a plateau keeps its first bin
    r = RunPeakPass(plateau.data());
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.main.position, 40);

    r = RunPeakPass(Bell({{60, 400}, {160, 400}}, 4).data());  // the earlier peak wins a tie
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.main.position, 60);
    EXPECT_EQ(r.confirmed[1].position, 160);
}

TEST(PeakWidth, WidthsToTheFirstLowBins)
{
    Histogram h(256, 0);
    for (int k = 91; k <= 111; ++k) h[k] = 500;
    h[100] = 1000;
    int32_t symmetric = -1, right = -1, left = -1;
    HistogramPeakWidth(h.data(), 10000, &symmetric, &right, &left);  // floor 27
    EXPECT_EQ(right, 12);
    EXPECT_EQ(left, 11);
    EXPECT_EQ(symmetric, 1);

    // No confirmed peak: the main peak stays at bin 0, so the left width keeps its value.
    Histogram late(256, 0);
    late[250] = 900;
    late[0] = 3;
    right = -1;
    left = 40;
    HistogramPeakWidth(late.data(), 10000, &symmetric, &right, &left);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(symmetric, 0);
}

TEST(PeakShape, OneAndTwoCleanPeaks)
{
    const Histogram one = Bell({{150, 1000}}, 5);
    const Histogram two = Bell({{80, 1000}, {180, 600}}, 5);
    int32_t single = -1, pair = -1;
    SinglePeakHistogramTest(one.data(), Total(one), &single);
    TwoPeakHistogramTest(one.data(), Total(one), &pair);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(pair, 0);
    SinglePeakHistogramTest(two.data(), Total(two), &single);
    TwoPeakHistogramTest(two.data(), Total(two), &pair);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(pair, 1);
}

TEST(RectHistogram, PeaksOfTheRectangleAndTheirFallbacks)
{
    const int stride = 6;
    std::vector<uint8_t> raster(stride * 4, 200);
    raster[1 * stride + 2] = 40;
    raster[2 * stride + 3] = 40;
    Histogram h(256, 0);
    int32_t total = 0, lowLevel, lowHeight, highLevel, highHeight;
    RectHistogramPeaks(raster.data(), stride, 0, 1, 1, 4, 2, h.data(), &total, &lowLevel, &lowHeight, &highLevel,
                       &highHeight);
    EXPECT_EQ(total, 8);
    EXPECT_EQ(h[40], 2);
    EXPECT_EQ(lowLevel, 40);
    EXPECT_EQ(lowHeight, 2);
    EXPECT_EQ(highLevel, 200);
    EXPECT_EQ(highHeight, 6);

    // Nothing at or below 128: the low peak is an isolated bin of 122..255 lower than the
    // high peak, searched up to the end of the histogram.
    Histogram bright(256, 0);
    bright[253] = 3;
    int32_t t = 0;
    std::vector<uint8_t> white(4, 230);
    RectHistogramPeaks(white.data(), 2, 0, 0, 0, 1, 1, bright.data(), &t, &lowLevel, &lowHeight, &highLevel,
                       &highHeight);
    EXPECT_EQ(highLevel, 230);
    EXPECT_EQ(highHeight, 4);
    EXPECT_EQ(lowLevel, 253);
    EXPECT_EQ(lowHeight, 3);

    // Nothing above 128: the high peak comes from 122 down to 6.
    Histogram dark(256, 0);
    dark[10] = 1;
    std::vector<uint8_t> black(4, 60);
    RectHistogramPeaks(black.data(), 2, 0, 0, 0, 1, 1, dark.data(), &t, &lowLevel, &lowHeight, &highLevel,
                       &highHeight);
    EXPECT_EQ(lowLevel, 60);
    EXPECT_EQ(highLevel, 10);
    EXPECT_EQ(highHeight, 1);
}

TEST(PeakPair, WidthsOfBothPeaks)
{
    Histogram h(256, 0);
    for (int k = 45; k <= 55; ++k) h[k] = 500;
    for (int k = 145; k <= 155; ++k) h[k] = 500;
    int32_t w1 = -1, w2 = -1;
    PeakPairWidths(h.data(), 10000, 50, 100, 150, 100, &w1, &w2);
    EXPECT_EQ(w1, 13);  // left found at step 6 (7), right at step 6
    EXPECT_EQ(w2, 13);
    PeakPairWidths(h.data(), 10000, 50, 100, 0, 100, &w1, &w2);
    EXPECT_EQ(w2, 0);  // no second peak

    // A right side that runs off the end of the histogram is never found: nothing written.
    Histogram edge(256, 0);
    for (int k = 240; k <= 255; ++k) edge[k] = 500;
    w1 = w2 = -1;
    PeakPairWidths(edge.data(), 10000, 0, 100, 250, 100, &w1, &w2);
    EXPECT_EQ(w1, -1);
    EXPECT_EQ(w2, -1);
}

}  // namespace
