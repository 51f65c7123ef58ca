// Pages handed in strips (strip_exports.h): every export that takes them, over strip
// heights from one line to the whole page and mixed heights, a strip of another shape,
// and a closing call whose *pDes is the strip's own buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "strip_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

using namespace strips;

const Plan kThreeHundredThirtyThree{"ThreeHundredThirtyThree", {333}};
const Plan kPlans[] = {
    {"OneLine", {1}},           {"SevenLines", {7}},          {"SixtyFourLines", {64}},
    {"HundredLines", {100}},    kThreeHundredThirtyThree,    {"TwelveHundred", {1200}},
    WholePage(),                {"MixedHeights", {5, 64, 1, 333, 7, 100, 1200}},
};

const Shape kStrayShapes[] = {{"Narrower", -100, false}, {"Wider", 100, false}, {"OtherDepth", 0, true}};

// Each export of the table against one more dimension (plans of strips, shapes), on an
// open library.
template <class Dimension>
class StripCases : public ::testing::TestWithParam<std::tuple<StripExport, Dimension>> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

template <class Dimension>
std::string CaseName(const ::testing::TestParamInfo<std::tuple<StripExport, Dimension>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

using StripTable = StripCases<Plan>;

// Every page the strips give equals the whole page's, row for row, and none is lost.
TEST_P(StripTable, EveryPageEqualsTheWholePagesAndNoneIsLost)
{
    const auto& [e, plan] = GetParam();
    const Handed& whole = WholePageAnswer(e);
    ASSERT_EQ(whole.msg, SS_SUCCESS) << whole.status;
    ASSERT_EQ(whole.pages.size(), e.pages);
    const Handed strips = e.hand({PageOf(e), plan, Closing::NewBlock, kPageShape});
    ASSERT_EQ(strips.msg, SS_SUCCESS) << "status " << strips.status << " at strip " << strips.failedStrip;
    if (strips.partial) {
        // Fewer lines than asked: a page of the size announced.
        ASSERT_EQ(strips.pages.size(), 1u);
        return;
    }
    ASSERT_EQ(strips.pages.size(), whole.pages.size());
    for (size_t k = 0; k < whole.pages.size(); ++k) {
        EXPECT_EQ(strips.pages[k].width, whole.pages[k].width) << "page " << k;
        EXPECT_EQ(strips.pages[k].lines, whole.pages[k].lines) << "page " << k;
        EXPECT_TRUE(strips.pages[k].bytes == whole.pages[k].bytes) << "page " << k;
    }
}

// The closing call's *pDes is the buffer of the strip it brings, exactly its rows: the
// output lands there only where the export takes the page in place and the strip's rows
// hold what the call hands out; otherwise the call is refused and the strip left as it was.
TEST_P(StripTable, ClosingOverTheStripsOwnBufferIsRefusedUnlessItsRowsHoldTheOutput)
{
    const auto& [e, plan] = GetParam();
    const Handed into = e.hand({PageOf(e), plan, Closing::NewBlock, kPageShape});
    ASSERT_EQ(into.msg, SS_SUCCESS) << into.status;
    const Handed over = e.hand({PageOf(e), plan, Closing::OverTheStrip, kPageShape});
    const size_t out = into.closing.bytes.size();
    if (e.takesPageInPlace && out <= over.stripBefore.size()) {
        ASSERT_EQ(over.msg, SS_SUCCESS) << over.status;
        EXPECT_TRUE(over.closing == into.closing);
        EXPECT_TRUE(over.pages == into.pages);
        // Past the output the strip keeps its bytes.
        EXPECT_TRUE(std::equal(over.stripAfter.begin() + ptrdiff_t(out), over.stripAfter.end(),
                               over.stripBefore.begin() + ptrdiff_t(out)));
        return;
    }
    EXPECT_EQ(over.msg, SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(over.status, ERR_ILLEGALINPUTBUFFER);
    EXPECT_TRUE(over.stripAfter == over.stripBefore);
}

INSTANTIATE_TEST_SUITE_P(StripExports, StripTable,
                         ::testing::Combine(::testing::ValuesIn(StripExports()), ::testing::ValuesIn(kPlans)), CaseName<Plan>);

// The closing call of a continuous crop with *pDes the buffer of the lines below the page
// it reads: refused, the lines left as they were, whatever the strips before.
class LinesBelow : public StripCases<Plan> {};

TEST_P(LinesBelow, ClosingOverThemIsRefused)
{
    const auto& [e, plan] = GetParam();
    const Handed over = e.hand({PageOf(e), plan, Closing::OverTheLinesBelow, kPageShape});
    EXPECT_EQ(over.msg, SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(over.status, ERR_ILLEGALINPUTBUFFER);
    ASSERT_FALSE(over.stripBefore.empty());
    EXPECT_TRUE(over.stripAfter == over.stripBefore);
}

INSTANTIATE_TEST_SUITE_P(StripExports, LinesBelow,
                         ::testing::Combine(::testing::ValuesIn(StripExportsWhere(&StripExport::readsLinesBelow)),
                                            ::testing::ValuesIn(kPlans)),
                         CaseName<Plan>);

// The second strip of another width or depth than the first: refused where it is handed.
using StrayStrip = StripCases<Shape>;

TEST_P(StrayStrip, IsRefused)
{
    const auto& [e, shape] = GetParam();
    const Handed h = e.hand({PageOf(e), kThreeHundredThirtyThree, Closing::NewBlock, shape});
    EXPECT_EQ(h.msg, e.namesItsJob ? SS_ILLEGALDATA : SS_BITSUNSUPPORTED);
    EXPECT_EQ(h.status, e.namesItsJob ? ERR_STREAMENDED : ERR_ILLEGALDATA);
    EXPECT_EQ(h.failedStrip, 1u);
}

INSTANTIATE_TEST_SUITE_P(StripExports, StrayStrip,
                         ::testing::Combine(::testing::ValuesIn(StripExportsWhere(&StripExport::strayShapes)),
                                            ::testing::ValuesIn(kStrayShapes)),
                         CaseName<Shape>);

}  // namespace
