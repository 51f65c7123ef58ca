// The histogram method of blank_page2: its stages on small thumbnails (peaks merged,
// backing whitened, no peak) and whole pages: light and dark, blank and with content,
// and thumbnails too small for the centre columns and bands.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "blank_test_pages.h"
#include "g4_test_pages.h"
#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/blank_page_work.h"
#include "imagelib/helpers/sampling_grid.h"
#include "imagelib/services/result_codes.h"
#include "tests/sampling/run_seed.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Thumb {
    Bytes px;
    BlankPageWork work;
    Thumb(int32_t w, int32_t h, uint8_t value, uint8_t backing) : px(size_t(w) * h, value)
    {
        work.pThumb = px.data();
        work.nThumbWidth = w;
        work.nThumbHeight = h;
        work.backingColour = backing;
    }
    uint8_t& at(int32_t x, int32_t y) { return px[size_t(y) * work.nThumbWidth + x]; }
};

TEST(HistogramLevels, TwoDarkBackingPeaksMergeIntoOne)
{
    // Backing samples at 11 and 17 beside paper at 200 smooth into peaks at 10, 15 and
    // 199; with black backing the first two merge and the valley moves 20 above 15.
    Thumb t(64, 64, 200, 0);
    for (int i = 0; i < 1000; ++i) t.px[size_t(i)] = 11;
    for (int i = 1000; i < 1600; ++i) t.px[size_t(i)] = 17;
    ASSERT_EQ(HistogramLevels(t.work), kStageGoOn);
    EXPECT_EQ(t.work.ValleyLevel, 35);
    EXPECT_EQ(t.work.FirstPeakLevel, 10);  // the higher of the two
    EXPECT_EQ(t.work.SecondPeakLevel, 199);
    EXPECT_EQ(t.work.NumOfPeak, 2);
}

// Tones of the thumbnail: each a level holding a count of samples, spread over the levels
// beside it as sensor noise spreads them (weights 1 2 3 4 3 2 1).
struct Tone {
    int32_t level, samples;
};

struct TonePeakCase {
    const char* name;
    std::vector<Tone> tones;
    int32_t peaks, tonePeaks;
};

void PrintTo(const TonePeakCase& c, std::ostream* os) { *os << c.name; }

class TonePeakCount : public ::testing::TestWithParam<TonePeakCase> {};

// Peaks of fewer samples than a fiftieth of the main peak (a shadow's steps, grain) are
// no tone of an area: "more than three peaks" must not count them.
TEST_P(TonePeakCount, OnlyPeaksOfAnAreaCount)
{
    Thumb t(500, 400, 0, 0);
    size_t at = 0;
    for (const Tone& tone : GetParam().tones)
        for (int32_t i = 0; i < tone.samples; ++i) {
            const int32_t u = i % 16;  // spread 1 2 3 4 3 2 1 over level - 3 .. level + 3
            const int32_t d = u < 1 ? -3 : u < 3 ? -2 : u < 6 ? -1 : u < 10 ? 0 : u < 13 ? 1 : u < 15 ? 2 : 3;
            t.px[at++] = uint8_t(tone.level + d);
        }
    ASSERT_EQ(at, t.px.size());
    ASSERT_EQ(HistogramLevels(t.work), kStageGoOn);
    EXPECT_EQ(t.work.NumOfPeak, GetParam().peaks);
    EXPECT_EQ(t.work.TonePeaks, GetParam().tonePeaks);
}

INSTANTIATE_TEST_SUITE_P(
    Thumbnails, TonePeakCount,
    ::testing::Values(
        TonePeakCase{"PaperAndBacking", {{30, 40000}, {230, 160000}}, 2, 2},
        TonePeakCase{"ShadowStepsBesidePaper", {{30, 40000}, {80, 1500}, {120, 1500}, {160, 1500}, {230, 155500}}, 5, 2},
        TonePeakCase{"FourAreasOfTone", {{30, 40000}, {80, 20000}, {150, 20000}, {230, 120000}}, 4, 4},
        TonePeakCase{"JustOverAFiftieth", {{30, 40000}, {120, 3200}, {230, 156800}}, 3, 3},
        TonePeakCase{"JustUnderAFiftieth", {{30, 40000}, {120, 2800}, {230, 157200}}, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Levels spread evenly with no peak: no paper shows, so the page is not blank (no failure).
TEST(HistogramLevels, FlatHistogramIsNotBlank)
{
    Thumb t(64, 64, 0, 0);
    for (size_t i = 0; i < t.px.size(); ++i) t.px[i] = uint8_t(i % 256);
    EXPECT_EQ(HistogramLevels(t.work), kBlankNotBlank);

    // The same as a page at 50 dpi, whose thumbnail is the page itself.
    NIDATA ni{};
    ni.InImage.XRes = 50;
    EXPECT_EQ(blank_page2(t.px.data(), 64, 64, 64, 50, 8, 10, 1.0, &ni), kBlankNotBlank);
}

TEST(BackingWhitening, DarkBackingAroundThePaperTurnsWhite)
{
    for (uint8_t setting : {0, 255}) {
        Thumb t(100, 80, 10, setting);
        for (int32_t y = 10; y < 70; ++y)
            for (int32_t x = 10; x < 90; ++x) t.at(x, y) = 215;
        ASSERT_EQ(HistogramLevels(t.work), kStageGoOn);
        EXPECT_EQ(t.work.PaperLevel, t.work.SecondPeakLevel);
        ASSERT_EQ(WhitenBacking(t.work), kStageGoOn);
        // Only a black backing setting agrees with the dark backing seen.
        const uint8_t backing = setting == 0 ? 255 : 10;
        for (int32_t x : {0, 5, 50, 95}) {
            EXPECT_EQ(t.at(x, 3), backing) << x;
            EXPECT_EQ(t.at(x, 76), backing) << x;
        }
        for (int32_t y : {3, 40, 76}) {
            EXPECT_EQ(t.at(4, y), backing) << y;
            EXPECT_EQ(t.at(96, y), backing) << y;
        }
        EXPECT_EQ(t.at(50, 40), 215);
        EXPECT_EQ(t.at(30, 60), 215);
    }
}

TEST(BackingWhitening, SpecksOnEveryLineLookedAtDoNotKeepTheBacking)
{
    // Single dark samples (grain of shaded paper, dust) on the rows and columns at a
    // third, half and two thirds: the cleaned mask shows the plain outline.
    Thumb t(100, 80, 10, 0);
    for (int32_t y = 10; y < 70; ++y)
        for (int32_t x = 10; x < 90; ++x) t.at(x, y) = 215;
    for (int32_t x : {20, 45, 70}) t.at(x, 26) = t.at(x, 40) = t.at(x, 53) = 20;
    for (int32_t y : {20, 45, 60}) t.at(33, y) = t.at(50, y) = t.at(66, y) = 20;
    ASSERT_EQ(HistogramLevels(t.work), kStageGoOn);
    ASSERT_EQ(WhitenBacking(t.work, true), kStageGoOn);
    EXPECT_TRUE(t.work.BackingWhitened);
    EXPECT_EQ(t.at(5, 40), 255);
    EXPECT_EQ(t.at(50, 75), 255);
    EXPECT_EQ(t.at(50, 30), 215);
}

NIDATA PageRecord(uint16_t dpi, uint8_t scanMode, uint8_t backing)
{
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BackgroundColor = backing;
    return ni;
}

TEST(HistogramMethod, LightAndDarkPagesBlankOrWithContent)
{
    struct Case {
        const char* name;
        uint8_t paper, ink;
        int32_t lines;
        int32_t result;
    } cases[] = {
        {"white paper", 225, 0, 0, kBlankBlank},
        {"white paper with text", 225, 30, 3, kBlankNotBlank},
        {"paper reaching above 240 with text", 238, 30, 3, kBlankNotBlank},
        {"dark paper (level route)", 45, 0, 0, kBlankBlank},
        {"dark paper with text (level route)", 45, 5, 3, kBlankNotBlank},
    };
    for (const Case& c : cases) {
        GrayPage page(1200, 1600, c.paper, 4, 11);
        if (c.lines) page.text(c.lines, 24, c.ink, 5);
        NIDATA ni = PageRecord(200, kModeGray, 255);
        EXPECT_EQ(blank_page2(page.px.data(), page.width, page.width, page.height, 200, 8, 10, 1.0, &ni), c.result)
            << c.name;
    }
}

// Pages whose histogram holds no ordinary paper peak: white paper that clipped to 255
// under a quarter of ink, in a few exact levels (each a spike the cleaning flattens), and
// levels spread evenly over the whole range.
TEST(HistogramMethod, PagesWithoutAPlainPaperPeakAreNotBlank)
{
    struct Case {
        const char* name;
        int32_t w, h;
        bool noise;
    } cases[] = {
        {"a quarter of ink on white, 600 x 900", 600, 900, false},
        {"a quarter of ink on white, 2000 x 3000", 2000, 3000, false},
        {"gray noise, 600 x 900", 600, 900, true},
    };
    for (const Case& c : cases) {
        GrayPage page(c.w, c.h, 255, 0, 1);
        std::mt19937 rng(run_seed::For(5));
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                if (c.noise)
                    page.at(x, y) = uint8_t(rng() % 256);
                else if ((y / 8) % 2 == 0 && (x / 8) % 2 == 0)
                    page.at(x, y) = 20;
        NIDATA ni = PageRecord(300, kModeGray, 255);
        EXPECT_EQ(blank_page2(page.px.data(), c.w, c.w, c.h, 300, 8, 10, 1.0, &ni), kBlankNotBlank) << c.name;
    }
}

TEST(HistogramMethod, DotsOnWhitePaperStayBlank)
{
    GrayPage page(1200, 1600, 228, 2, 3);
    for (int32_t i = 0; i < 12; ++i) page.fill(150 + i * 73, 300 + i * 97, 153 + i * 73, 303 + i * 97, 40);
    NIDATA ni = PageRecord(200, kModeGray, 255);
    EXPECT_EQ(blank_page2(page.px.data(), page.width, page.width, page.height, 200, 8, 10, 1.0, &ni), kBlankBlank);
}

// A box of thumbnail samples maps to the page pixels around the pixels the thumbnail took
// (its grid anchored at the bottom right), whatever the page holds past a whole number of
// samples: a class's box and a punched hole's middle are looked for where its samples lay.
TEST(HistogramMethod, SampleBoxesLieWhereTheThumbnailSampled)
{
    for (const int32_t scale : {2, 6, 12})
        for (const int32_t extra : {0, 1, scale - 1}) {
            BlankPageWork work;
            work.scale = scale;
            work.width = 40 * scale + extra, work.height = 30 * scale + (scale - 1 - extra);
            work.nThumbWidth = work.width / scale, work.thumbRows = work.nThumbHeight = work.height / scale;
            ForEachBottomRight(uint64_t(work.width), uint64_t(work.height), uint64_t(scale), uint64_t(scale),
                               [&](uint64_t r, uint64_t c, uint64_t line, uint64_t pixel) {
                                   const Blob b = PageBoxOfSamples(work, int32_t(c), int32_t(r), int32_t(c), int32_t(r));
                                   ASSERT_EQ(b.x0 + scale / 2, int32_t(pixel)) << "scale " << scale << ", sample " << c;
                                   ASSERT_EQ(b.y0 + scale / 2, int32_t(line)) << "scale " << scale << ", row " << r;
                                   ASSERT_EQ(b.x1 - b.x0 + 1, scale);
                               });
        }
}

TEST(HistogramMethod, TinyThumbnailsAreHandledSafely)
{
    struct Case {
        int32_t w, h, res;
        uint8_t mode, scanMode;
    } cases[] = {{24, 10, 50, 1, kModeBW},   {8, 300, 50, 1, kModeBW},      {30, 5, 100, 8, kModeGray},
                 {1, 1, 50, 8, kModeGray},   {3, 3, 50, 24, kModeRGB},      {120, 30, 100, 8, kModeGray},
                 {80, 400, 50, 32, kModeRGBPad}, {45, 16, 50, 8, kModeGray}};
    for (const Case& c : cases) {
        const int32_t bytes = c.mode == 1 ? (c.w + 7) / 8 : c.w * (c.mode / 8);
        Bytes page(size_t(bytes) * c.h, 0x5A);
        for (size_t i = 0; i < page.size(); i += 7) page[i] = 0;
        NIDATA ni = PageRecord(uint16_t(c.res), c.scanMode, 0);
        const int32_t r = blank_page2(page.data(), bytes, c.w, c.h, c.res, c.mode, 10, 1.0, &ni);
        EXPECT_TRUE(r == kBlankBlank || r == kBlankNotBlank || r == SS_UNKNOWNFAIL) << c.w << "x" << c.h << ": " << r;
    }
}

TEST(HistogramMethod, OneBitPagesAreSaturated)
{
    // A 1-bit page on white backing: text is not blank, an empty page is.
    BitPage empty(800, 1000);
    BitPage text = TextLikePage(800, 1000, 4);
    NIDATA ni = PageRecord(100, kModeBW, 255);
    EXPECT_EQ(blank_page2(empty.bits.data(), int32_t(empty.stride), 800, 1000, 100, 1, 10, 1.0, &ni), kBlankBlank);
    EXPECT_EQ(blank_page2(text.bits.data(), int32_t(text.stride), 800, 1000, 100, 1, 10, 1.0, &ni), kBlankNotBlank);
}

}  // namespace
