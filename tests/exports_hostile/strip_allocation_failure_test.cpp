// The exports that take a page in strips (strip_exports.h), handed a page in three strips
// with the allocations of one call failing in turn: the middle strip's, the closing call's
// (the last strip, with *pDes), and, where a strip's read is given the page's next rows,
// the middle strip's such read; the first and the last made from each place the
// call allocates from, and the call's last. Each run starts from a library just opened, and
// the caller releases the page's job after a failure as after a page. The failed call:
//   - answers out of memory (-4001 / -1012) itself, *pDes as given; or success with the
//     pages the same strips give with memory (a crop by the content's range only with
//     the status that says so);
//   - leaves no block of the call behind once the job is released, nor a JPEG job id;
// and the same strips handed over again with memory give the same pages.
//
// The faults it exists for: a JPEG crop short of memory that hands out the page cut by
// its content's range with plain success, as if it were the crop asked for.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "failing_allocator.h"
#include "imagelib/services/result_codes.h"
#include "library_state.h"
#include "strip_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

using namespace strips;

// The call whose allocations fail: the middle strip's, the closing call, or the middle
// strip's read given the page's next rows.
enum class Call { kMiddleStrip, kClosing, kReadThatGoesOn };
struct Moment {
    const char* name;
    Call call;
};
const Moment kMoments[] = {
    {"MiddleStrip", Call::kMiddleStrip}, {"ClosingCall", Call::kClosing}, {"ReadThatGoesOn", Call::kReadThatGoesOn}};
void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

std::string Pages(const Handed& h)
{
    std::ostringstream text;
    for (const Output& page : h.pages) text << page << " ";
    return text.str() + "status " + std::to_string(h.status);
}

bool Watched(StripCall call, const Moment& m)
{
    switch (m.call) {
    case Call::kClosing: return call.closing;
    case Call::kReadThatGoesOn: return call.goesOn && call.strip == 1;
    case Call::kMiddleStrip: break;
    }
    return !call.closing && !call.goesOn && call.strip == 1;
}

// The page's lines in three strips; for a read that goes on, a first strip of a third
// and a second that fills the rows held to the end of their block (a third and a half
// of the first, and 16 rows, less the line read between them), so that the line its read
// is given takes a larger block.
Plan PlanOf(const Picture& p, const Moment& m)
{
    const uint32_t third = (p.ni.InImage.Line + 2) / 3;
    if (m.call != Call::kReadThatGoesOn) return {"Thirds", {third}};
    return {"MiddleStripFillsTheBlock", {third, third * 3 / 2 + 16 - third - 1}};
}

// One hand-over with the watched call's Nth allocation failing (0: none).
struct HandOverRun {
    Handed handed;
    failing::Tally tally;
    size_t strip = 0;      // the watched call's strip
    bool reached = false;  // the watched call came
    uint64_t blocksLeft = 0;
};

class StripAllocationFailure : public ::testing::TestWithParam<std::tuple<StripExport, Moment>> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }

    static constexpr int kFaultyIndicesShown = 3;

    HandOverRun HandOver(const Plan& plan, uint64_t failAt) const
    {
        const auto& [e, moment] = GetParam();
        HandOverRun run;
        const auto around = [&](StripCall call, bool before) {
            if (!Watched(call, moment)) return;
            if (!before) {
                run.tally = failing::Disarm();
                return;
            }
            run.reached = true;
            run.strip = call.strip;
            failing::Arm(failAt);
        };
        run.handed = e.hand({PageOf(e), plan, Closing::NewBlock, kPageShape, around});
        run.blocksLeft = failing::LiveBlocks();
        return run;
    }

    std::vector<std::string> Judge(const HandOverRun& run, const HandOverRun& reference) const
    {
        std::vector<std::string> faults;
        const Handed& h = run.handed;
        if (h.msg == SS_SUCCESS) {
            if (!h.degraded && !(h.pages == reference.handed.pages))
                faults.push_back("success with pages " + Pages(h) + " where the strips with memory give " +
                                 Pages(reference.handed));
        } else {
            if (h.msg != SS_LOWMEMORY || h.status != ERR_LOWMEMORY)
                faults.push_back("answered " + std::to_string(h.msg) + " / " + std::to_string(h.status));
            if (h.failedStrip != run.strip)
                faults.push_back("the call of strip " + std::to_string(h.failedStrip) + " answered the failure");
        }
        if (h.desMoved) faults.push_back("*pDes is not as given");
        return faults;
    }
};

TEST_P(StripAllocationFailure, EachAllocationOfTheCallFailing)
{
    const auto& [e, moment] = GetParam();
    const Plan plan = PlanOf(PageOf(e), moment);
    hostile::ReopenLibrary();
    failing::Forget();
    failing::RecordPlaces(true);
    const HandOverRun reference = HandOver(plan, 0);
    failing::RecordPlaces(false);
    ASSERT_TRUE(reference.reached) << "the hand-over made no such call";
    ASSERT_EQ(reference.handed.msg, SS_SUCCESS) << reference.handed.status;
    ASSERT_GT(reference.tally.allocations, 0u) << "the call made no allocation";
    int faulty = 0;
    for (const uint64_t n : failing::FirstAndLastOfEachPlace()) {
        hostile::ReopenLibrary();
        failing::Forget();
        const HandOverRun run = HandOver(plan, n);
        ASSERT_TRUE(run.tally.failed) << "allocation " << n << " of " << reference.tally.allocations << " never came";
        std::vector<std::string> faults = Judge(run, reference);
        const HandOverRun next = HandOver(plan, 0);
        if (next.handed.msg != SS_SUCCESS || !(next.handed.pages == reference.handed.pages))
            faults.push_back("the strips again with memory answered " + std::to_string(next.handed.msg) + " / " +
                             std::to_string(next.handed.status) + " or other pages");
        // A failed call may keep its side for the call given again (the engines' state as
        // it was before the call, in blocks the call made); the next page replaces it, so
        // nothing of the failed call outlives that page.
        if (next.blocksLeft > reference.blocksLeft)
            faults.push_back(std::to_string(next.blocksLeft) + " blocks left after the next page, " +
                             std::to_string(reference.blocksLeft) + " after the page with memory");
        hostile::ReopenLibrary();
        if (failing::LiveBlocks())
            faults.push_back(std::to_string(failing::LiveBlocks()) + " blocks left once the library closed");
        for (const std::string& f : faults)
            ADD_FAILURE() << e.name << ", " << moment.name << ", allocation " << n << " failing: " << f;
        if (!faults.empty() && ++faulty == kFaultyIndicesShown) {
            ADD_FAILURE() << "sweep stopped after " << kFaultyIndicesShown << " faulty indices";
            return;
        }
    }
}

std::string CaseName(const StripExport& e, const Moment& m) { return std::string(e.name) + "_" + m.name; }

// The middle strip where the page goes over in any number of strips; every export's
// closing call; the middle strip's read that goes on where reads are given next rows.
std::vector<std::tuple<StripExport, Moment>> Cases()
{
    std::vector<std::tuple<StripExport, Moment>> cases;
    for (const StripExport& e : StripExports())
        for (const Moment& m : kMoments)
            if (m.call == Call::kClosing || (m.call == Call::kMiddleStrip && e.anyStrips) ||
                (m.call == Call::kReadThatGoesOn && e.readsGoOn))
                cases.emplace_back(e, m);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(StripExports, StripAllocationFailure, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<std::tuple<StripExport, Moment>>& info) {
                             return CaseName(std::get<0>(info.param), std::get<1>(info.param));
                         });

}  // namespace
