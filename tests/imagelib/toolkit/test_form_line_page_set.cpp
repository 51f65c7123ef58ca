// A rendered ruled form (CI's small page): its rules go and its text stays, measured
// against the generator's masks of both.
#include <gtest/gtest.h>

#include "bilevel_page.h"
#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/form_line_removal.h"
#include "tests/pages/synth/page_families.h"

namespace {

TEST(FormLinePageSet, RulesOfARenderedFormGoAndItsTextStays)
{
    const pelvox::synth::GeneratedPage g =
        pelvox::synth::MakePage({pelvox::synth::Family::kRuledForms, 11, 0, true});
    const std::vector<uint8_t>*lines = nullptr, *text = nullptr;
    for (const auto& [name, mask] : g.masks) {
        if (name == "lines") lines = &mask;
        if (name == "text") text = &mask;
    }
    ASSERT_TRUE(lines && text);
    BilevelPage page(g.width, g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if ((*lines)[size_t(y) * g.width + x] || (*text)[size_t(y) * g.width + x]) page.Ink(x, y, x, y);
    uint8_t* out = nullptr;
    uint16_t bpl = 0;
    ASSERT_EQ(flrFormLinesRemoval(page.bytes.data(), page.w, page.h, page.bpl, uint16_t(g.dpi), &out, &bpl, 3, -1), 0);
    int64_t ruleInk = 0, ruleLeft = 0, textInk = 0, textLeft = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const size_t i = size_t(y) * g.width + x;
            const bool left = BilevelPage::IsInk(out, bpl, x, y);
            if ((*text)[i]) textInk += 1, textLeft += left;
            else if ((*lines)[i]) ruleInk += 1, ruleLeft += left;
        }
    FreeMemory(out);
    ASSERT_GT(ruleInk, 0);
    // The stretches of rule that text sits on stay with the text.
    EXPECT_LT(ruleLeft * 5, ruleInk) << ruleLeft << " of " << ruleInk;
    EXPECT_GE(textLeft * 100, textInk * 99) << textLeft << " of " << textInk;
}

}  // namespace
