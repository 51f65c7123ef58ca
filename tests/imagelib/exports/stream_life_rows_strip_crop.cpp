// Stream-life rows of DeskewCropCont with GetDeskewCropContImage: a feeder job of skewed
// sheets on the black backing, through the plain engine (AutoCrop 0x10) and through the
// carrier-sheet layer, simplex and duplex, as steps (stream_life_strip_steps.h). The
// jobs: sides whole; sides in strips of 8 and 128 lines, one after the other and the two
// sides of a sheet interleaved strip by strip; sheets out of order; and reads out of
// turn (a side read after the other side was analysed, a side read twice); and two jobs
// of one name (the same ScanType, CurPages and engine) interleaved, whose answers are
// each job's own alone or, for a read whose strip the other job's analysis dropped, the
// refusal.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/imagelib/exports/stream_life_strip_steps.h"
#include "veltro/result_codes.h"

namespace {

// Each page whole, analysed and read.
std::vector<StripStep> WholeSides(std::vector<uint16_t> pages)
{
    std::vector<StripStep> steps;
    for (uint16_t page : pages) steps.push_back({Act::kAnalyseAndRead, page, 0, 0});
    return steps;
}

// The pages in strips of `lines` each, analysed and read, down to line `until` (the rest
// of a page is its last strip): one page after the other, or (interleaved) strip k of
// every page, then strip k + 1.
std::vector<StripStep> Strips(std::vector<uint16_t> pages, uint32_t lines, bool interleaved, uint32_t until = 0)
{
    std::vector<StripStep> steps;
    const uint32_t height = kSideLines, end = until ? until : height;
    auto strip = [&](uint16_t page, uint32_t from) {
        const uint32_t to = from + lines < end ? from + lines : height;
        steps.push_back({Act::kAnalyseAndRead, page, from, to - from});
    };
    if (interleaved) {
        for (uint32_t from = 0; from < end; from += lines)
            for (uint16_t page : pages) strip(page, from);
    } else {
        for (uint16_t page : pages)
            for (uint32_t from = 0; from < end; from += lines) strip(page, from);
    }
    return steps;
}

// Each page of `height` lines in strips, the first of `first` lines, the others of
// `lines`, each read given the line below its strip, which the next strip follows; the
// last strip to the page's end.
std::vector<StripStep> FollowingStrips(std::vector<uint16_t> pages, uint32_t height, uint32_t first, uint32_t lines)
{
    std::vector<StripStep> steps;
    for (uint16_t page : pages)
        for (uint32_t from = 0, n = first; from < height; from += n + 1, n = lines)
            steps.push_back({Act::kAnalyseAndRead, page, from, from + n + 1 < height ? n : 0});
    return steps;
}

std::vector<StripStep> Then(std::vector<StripStep> a, const std::vector<StripStep>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

StreamJob MakeJob(const std::string& name, const StripJob& strip)
{
    return SheetJob(name, int(strip.steps.size()), [strip] { return std::make_unique<StripCropRun>(strip); });
}

// A job of the orders a caller may keep: each call fails at a few of its allocations, and
// in a job of many strips each moment lands at a few calls (the first, some in between,
// the last).
StreamJob MakeOrderJob(const std::string& name, const StripJob& strip, int samples = 0)
{
    StreamJob job = MakeJob(name, strip);
    const int calls = job.calls;
    if (samples > 0)
        job.landsAt = [calls, samples](int i) { return i == calls - 1 || i % std::max(1, calls / samples) == 0; };
    job.failedIndexesPerCall = 3;
    return job;
}

// Pictures with a small square changed from each line of `tops`, in the middle of the
// width: the same shape and the same first line, other bytes below it.
std::vector<StreamSide> Blotted(std::vector<StreamSide> sides, const std::vector<uint32_t>& tops)
{
    for (StreamSide& s : sides)
        for (const uint32_t top : tops)
            for (uint32_t y = top; y < top + 12; ++y)
                for (uint32_t x = s.width / 2; x < s.width / 2 + 12; ++x) s.pixels[size_t(y) * s.width + x] ^= 0x80;
    return sides;
}

// One square in the first strip of 128 lines, one in the middle of the document.
const std::vector<StreamSide>& BlottedSides()
{
    static const std::vector<StreamSide> sides = Blotted(StreamSides(), {64, kSideLines / 2});
    return sides;
}

const std::vector<StreamSide>& BlottedCarrierSheetSides()
{
    static const std::vector<StreamSide> sides = Blotted(CarrierSheetSides(), {CarrierSheetSides().front().height / 2});
    return sides;
}

// The answers of steps that interleave two jobs of one name: those of `refused` answer
// that the side is not held, every other the same step's answer in its own job run alone
// (without the refused steps) in a library just opened.
std::vector<StreamCall> EachJobAlone(const StripJob& both, const std::vector<size_t>& refused)
{
    std::vector<StreamCall> expected(both.steps.size(), StreamCall{SS_ILLEGALDATA, ERR_STREAMENDED, 0, 0, {}});
    for (const uint8_t job : {0, 1}) {
        StripJob alone = both;
        alone.steps.clear();
        std::vector<size_t> at;
        for (size_t i = 0; i < both.steps.size(); ++i)
            if (both.steps[i].job == job && std::find(refused.begin(), refused.end(), i) == refused.end())
                alone.steps.push_back(both.steps[i]), at.push_back(i);
        OpenFreshLibrary();
        StripCropRun run(alone);
        for (size_t k = 0; k < at.size(); ++k) expected[at[k]] = run.Call(int(k));
    }
    return expected;
}

StreamJob TwoJobsOfOneName(const std::string& name, const StripJob& both, std::vector<size_t> refused, int samples = 0)
{
    StreamJob job = MakeOrderJob(name, both, samples);
    job.expected = [both, refused] { return EachJobAlone(both, refused); };
    return job;
}

const StreamLifeRegistration kRows([] {
    std::vector<StreamJob> jobs{
        MakeJob("DeskewCropContPlainSimplex", {1, 0x11, WholeSides({1, 2, 3})}),
        MakeJob("DeskewCropContPlainDuplex", {2, 0x11, WholeSides({1, 2, 3, 4})}),
        MakeJob("DeskewCropContCarrierSimplex", {1, 0x01, WholeSides({1, 2, 3})}),
        MakeJob("DeskewCropContCarrierDuplex", {2, 0x01, WholeSides({1, 2, 3, 4})}),
    };
    for (const auto& [engine, autoCrop] : {std::pair{"Plain", uint8_t(0x11)}, std::pair{"Carrier", uint8_t(0x01)}}) {
        const std::string prefix = std::string("DeskewCropCont") + engine;
        // The front in strips of 8 lines (down to a quarter of the side, then the rest in
        // one), the rear in strips of 128.
        jobs.push_back(MakeOrderJob(prefix + "DuplexStrips8And128",
                                      {2, autoCrop, Then(Strips({1}, 8, false, 256), Strips({2}, 128, false))}, 4));
        jobs.push_back(
            MakeOrderJob(prefix + "DuplexStrips128Interleaved", {2, autoCrop, Strips({1, 2}, 128, true)}, 4));
        // The second sheet's front before the first sheet's rear.
        jobs.push_back(MakeOrderJob(prefix + "DuplexSheetsOutOfOrder", {2, autoCrop, WholeSides({1, 3, 2, 4})}));
        // The front read after its rear was analysed, the rear read twice.
        jobs.push_back(MakeOrderJob(prefix + "DuplexReadsOutOfTurn",
                               {2, autoCrop,
                                {{Act::kAnalyse, 1}, {Act::kAnalyse, 2}, {Act::kRead, 1}, {Act::kRead, 2},
                                 {Act::kRead, 2}}}));
    }
    // The carrier-sheet layer merging each sheet's sides: the front waits in its slot for
    // the rear.
    jobs.push_back(
        MakeOrderJob("DeskewCropContCarrierDuplexMerged", {2, 0x01, WholeSides({1, 2, 3, 4}), 0x01, CarrierSheetSides}));
    // The front in strips, the first three quarters of the side (enough for the layer to
    // find the carrier sheet on it alone), the rest in eighths; the rear whole: every read
    // hands out nothing but the rear's, which hands out the sheet merged as from its sides
    // whole. The fault: the front's reads never took its rows (where the merge was judged
    // before the page's whole analysis, or after it), so its strips were analysed each
    // alone and the rear merged with the front's last strip.
    const uint32_t sheetLines = CarrierSheetSides().front().height;
    const StripJob mergedStrips{2, 0x01,
                                Then(FollowingStrips({1}, sheetLines, sheetLines * 3 / 4, sheetLines / 8), WholeSides({2})),
                                0x01, CarrierSheetSides};
    StreamJob merged = MakeOrderJob("DeskewCropContCarrierDuplexMergedStrips", mergedStrips, 2);
    merged.expected = [mergedStrips] {
        OpenFreshLibrary();
        StripCropRun whole({2, 0x01, WholeSides({1, 2}), 0x01, CarrierSheetSides});
        const StreamCall front = whole.Call(0), rear = whole.Call(1);
        std::vector<StreamCall> expected(mergedStrips.steps.size(), StreamCall{SS_SUCCESS, ERR_BLANKPAGE, 0, 0, {}});
        for (size_t i = 0; i + 1 < expected.size(); ++i)
            if (mergedStrips.steps[i + 1].page == 2 && mergedStrips.steps[i].page == 1) expected[i] = front;
        expected.back() = rear;
        return expected;
    };
    jobs.push_back(merged);

    // Two jobs X and Y of one name: X analyses, Y analyses, X reads (refused: Y's analysis
    // dropped X's side), Y reads (Y's own), Y reads again (read once). Y's pictures are X's
    // but for a few bytes below the first line, which alone tell the two pages apart.
    constexpr Act A = Act::kAnalyse, R = Act::kRead, S = Act::kAnalyseAndRead;
    for (const auto& [engine, autoCrop] : {std::pair{"Plain", uint8_t(0x11)}, std::pair{"Carrier", uint8_t(0x01)}}) {
        const std::string prefix = std::string("DeskewCropCont") + engine;
        jobs.push_back(TwoJobsOfOneName(prefix + "SimplexTwoJobsOfOneName",
                                        {1, autoCrop, {{A, 1, 0, 0, 0}, {A, 1, 0, 0, 1}, {R, 1, 0, 0, 0},
                                                       {R, 1, 0, 0, 1}, {R, 1, 0, 0, 1}},
                                         0, StreamSides, BlottedSides},
                                        {2, 4}));
        // The fronts in strips of 128 lines, the same strip of both; then Y's next strip.
        jobs.push_back(TwoJobsOfOneName(prefix + "DuplexStripsTwoJobsOfOneName",
                                        {2, autoCrop, {{A, 1, 0, 128, 0}, {A, 1, 0, 128, 1}, {R, 1, 0, 128, 0},
                                                       {R, 1, 0, 128, 1}, {S, 1, 128, 128, 1}},
                                         0, StreamSides, BlottedSides},
                                        {2}));
    }
    // Two merged sheets whose pictures differ in a few bytes: X's rear read after Y's
    // rear was analysed. Their pages are large: moments land at a few calls.
    jobs.push_back(TwoJobsOfOneName("DeskewCropContCarrierDuplexMergedTwoJobsOfOneName",
                                    {2, 0x01,
                                     {{S, 1, 0, 0, 0}, {A, 2, 0, 0, 0}, {S, 1, 0, 0, 1}, {A, 2, 0, 0, 1},
                                      {R, 2, 0, 0, 0}, {R, 2, 0, 0, 1}},
                                     0x01, CarrierSheetSides, BlottedCarrierSheetSides},
                                    {4}, 2));
    return jobs;
});

// Between other exports' calls: one carrier-sheet duplex front, analysed and read.
const StreamIntruderRegistration kIntruder([] {
    return std::vector<StreamIntruder>{{"a DeskewCropCont side", "DeskewCropCont", [] {
                                            StripCropRun run({2, 0x01, {{Act::kAnalyseAndRead, 3}}});
                                            return std::vector<StreamCall>{run.Call(0)};
                                        }}};
});

}  // namespace
