// The rendered blank family (CI's small pages): the histogram method calls none of the
// pages with content blank (a text line, a stamp, a pencil note, over
// dust, holes or show-through). Accuracy on the blank ones, beside the peers, is
// measured under bench/imagelib/blankpage.
#include <gtest/gtest.h>

#include <string>

#include "imagelib/blankpage/blank_page.h"
#include "tests/pages/synth/page_families.h"

namespace {

using pelvox::synth::Family;
using pelvox::synth::GeneratedPage;

std::string TruthOf(const GeneratedPage& page, const std::string& key)
{
    for (const auto& [k, v] : page.truth)
        if (k == key) return v;
    return "";
}

// The backing setting a scanner would report: the corners show the backing.
uint8_t BackingSetting(const GeneratedPage& page)
{
    const int step = page.colour ? 3 : 1;
    uint32_t sum = 0;
    for (int y : {0, page.height - 1})
        for (int x : {0, page.width - 1}) sum += page.pixels[(size_t(y) * page.width + x) * step + (step - 1) / 2];
    return sum / 4 < 128 ? 0 : 255;
}

struct Verdict {
    std::string name, truth, holds;
    int32_t result;
};

Verdict Judge(int salt, int index)
{
    const GeneratedPage page = pelvox::synth::MakePage({Family::kBlank, uint64_t(salt), index, true});
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(page.dpi);
    ni.InImage.ScanMode = page.colour ? kModeRGB : kModeGray;
    ni.InImage.BackgroundColor = BackingSetting(page);
    const int32_t r =
        blank_page2(page.pixels.data(), 0, page.width, page.height, page.dpi, page.colour ? 24 : 8, 10, 1.0, &ni);
    return {page.name, TruthOf(page, "blank"), TruthOf(page, "content") + ", over" + TruthOf(page, "over"), r};
}

TEST(BlankPageSet, NoPageWithContentIsCalledBlank)
{
    // A text line, a stamp, a pencil note; then a pencil note, page numbers and a pencil
    // note again on white paper that clipped to 255, on black and white backing; a faint
    // pencil note that the 50-dpi thumbnail resolves into a few points only, and a page
    // number whose few points are all single dots; a text line on white paper over a light
    // gray backing whose cast shadow darkens both ends of the middle column; a page number
    // at 150 dpi whose thin strokes dot removal drops whole; a stamp on white paper over a
    // gray backing, its ring and letters crossing the middle column; a page number on white
    // paper that clipped, over a light backing with a cast shadow; a faint pencil note of
    // one short line, whose columns cross its strokes only a few times each.
    const struct {
        int salt, index;
    } pages[] = {{1, 1}, {1, 7}, {1, 9}, {3, 9}, {3, 23}, {3, 39}, {3, 43},
                 {4, 19}, {7, 13}, {23, 11}, {7, 3}, {23, 27}, {8, 23}, {29, 19}};
    for (const auto [salt, index] : pages) {
        const Verdict v = Judge(salt, index);
        ASSERT_TRUE(v.result == kBlankBlank || v.result == kBlankNotBlank) << v.name << ": " << v.result;
        ASSERT_EQ(v.truth, "0") << v.name;
        EXPECT_EQ(v.result, kBlankNotBlank) << v.name << " holds " << v.holds;
    }
}

TEST(BlankPageSet, BlankPagesAreFound)
{
    // Blank sheets whose thumbnail shows three or more peaks (the backing's stripes or a
    // shadow beside the paper): the backing is painted out around the main peak. Then
    // sheets with punched holes, the backing showing through them, on black and gray.
    // Then white paper that clipped to 255 over a gray backing under a black setting, over
    // a light one with a cast shadow under a white setting, and with dust on the gray.
    // Then sheets whose middle row or column show-through or a sensor streak crosses; and
    // sheets whose shaded paper or dust speckles the paper mask on every line looked at.
    const struct {
        int salt, index;
    } pages[] = {{4, 4}, {7, 18}, {7, 22}, {11, 34}, {4, 18}, {6, 16}, {11, 24}, {8, 8},
                 {10, 14}, {8, 24}, {3, 10}, {11, 30}, {19, 8}, {23, 10}, {27, 30}};
    for (const auto [salt, index] : pages) {
        const Verdict v = Judge(salt, index);
        ASSERT_EQ(v.truth, "1") << v.name;
        EXPECT_EQ(v.result, kBlankBlank) << v.name << " holds " << v.holds;
    }
}

}  // namespace
