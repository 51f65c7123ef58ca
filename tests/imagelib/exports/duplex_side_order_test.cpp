// The order of a duplex job's calls to DeskewCropCont and GetDeskewCropContImage, on the
// plain engine and through the carrier-sheet layer: a read hands out the side analysed
// last, once, and a rear that would take another sheet's front size is refused; what is
// refused changes nothing for the calls after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imagelib/exports/stream_life_strip_steps.h"

namespace {

// Every answer of a duplex job run from a library just opened.
std::vector<StreamCall> Answers(uint8_t autoCrop, const std::vector<StripStep>& steps)
{
    OpenFreshLibrary();
    StripCropRun run({2, autoCrop, steps});
    std::vector<StreamCall> answers;
    for (size_t i = 0; i < steps.size(); ++i) answers.push_back(run.Call(int(i)));
    return answers;
}

constexpr Act A = Act::kAnalyse, R = Act::kRead, S = Act::kAnalyseAndRead;
const StreamCall kNotHeld{-4005, -1037, 0, 0, {}};

class DuplexSideOrder : public ::testing::TestWithParam<uint8_t> {};

// The front read after its rear was analysed, or after the next sheet's front was: the
// library holds the side analysed last, which the next read hands out, and only once.
TEST_P(DuplexSideOrder, AReadHandsOutTheSideAnalysedLastOnce)
{
    const std::vector<StreamCall> inOrder = Answers(GetParam(), {{S, 1}, {S, 2}, {S, 3}});
    for (const StreamCall& c : inOrder) ASSERT_EQ(c.msg, 0) << c;
    for (const uint16_t last : {2, 3}) {
        SCOPED_TRACE(last);
        const std::vector<StreamCall> got = Answers(GetParam(), {{A, 1}, {A, last}, {R, 1}, {R, last}, {R, last}});
        EXPECT_EQ(got[2], kNotHeld);
        EXPECT_EQ(got[3], inOrder[size_t(last - 1)]);
        EXPECT_EQ(got[4], kNotHeld);
    }
}

// The second sheet's front before the first sheet's rear: that rear would be cut to the
// second sheet's front, and is refused; the job goes on as if it had not been given.
TEST_P(DuplexSideOrder, ARearAfterAnotherSheetsFrontIsRefusedAndChangesNothing)
{
    std::vector<StreamCall> expected = Answers(GetParam(), {{S, 1}, {S, 3}, {S, 4}});
    expected.insert(expected.begin() + 2, kNotHeld);
    EXPECT_EQ(Answers(GetParam(), {{S, 1}, {S, 3}, {S, 2}, {S, 4}}), expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, DuplexSideOrder, ::testing::Values(uint8_t(0x11), uint8_t(0x01)),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return std::string(info.param == 0x11 ? "Plain" : "CarrierSheet");
                         });

}  // namespace
