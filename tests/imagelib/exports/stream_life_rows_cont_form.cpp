// ContFormPaper's form, one per side, through the stream-life table: fan-fold paper with
// sprocket holes scanned in duplex at 150 dpi, the two sides' strips interleaved, each
// side taken as a careful caller takes it (strips, then calls without a strip with
// lFinished 1 until nothing is left).
#include <memory>
#include <vector>

#include "tests/imagelib/exports/stream_life_table.h"
#include "tests/pages/synth/fan_fold_stream.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/nidata.h"

namespace {

using pelvox::synth::FanFoldRequest;
using pelvox::synth::FanFoldStream;
using pelvox::synth::MakeFanFoldStream;

constexpr float kPageInches = 11, kOverlapTop = 0.25f, kOverlapBottom = 0.25f;

// Two 11-inch pages a side; the rear's holes sit a little lower than the front's.
const FanFoldStream& SideStream(int side)
{
    static const FanFoldStream sides[2] = {
        [] {
            FanFoldRequest q;
            q.dpi = 150, q.pages = 2, q.salt = 11;
            return MakeFanFoldStream(q);
        }(),
        [] {
            FanFoldRequest q;
            q.dpi = 150, q.pages = 2, q.salt = 12, q.leftHoleShiftInches = q.rightHoleShiftInches = 0.05;
            return MakeFanFoldStream(q);
        }(),
    };
    return sides[side];
}

// One call of the job: a strip of lines of a side's stream, or no strip (lines 0).
struct FormCall {
    int side;
    int first, lines;
    bool finished;
};

// Per side (kCallsASide calls): 8 inches that cut nothing yet, the rest with lFinished
// 1, which completes more than one page, then two calls without a strip. The sides take
// turns.
constexpr int kCallsASide = 4;

std::vector<FormCall> MakePlan()
{
    std::vector<FormCall> perSide[2];
    for (int side = 0; side < 2; ++side) {
        const int height = SideStream(side).height, first = 8 * SideStream(side).dpi;
        perSide[side] = {{side, 0, first, false}, {side, first, height - first, true}};
        for (int fetch = 0; fetch < 2; ++fetch) perSide[side].push_back({side, 0, 0, true});
    }
    std::vector<FormCall> plan;
    for (size_t i = 0; i < perSide[0].size(); ++i) plan.insert(plan.end(), {perSide[0][i], perSide[1][i]});
    return plan;
}

const std::vector<FormCall>& Plan()
{
    static const std::vector<FormCall> plan = MakePlan();
    return plan;
}

NIDATA SideRecord(int side)
{
    const FanFoldStream& s = SideStream(side);
    NIDATA ni{};
    ni.InImage.ScanType = 2;  // duplex: odd pages front, even rear
    ni.InImage.CurPages = side == 0 ? 1 : 2;
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.Pixel = uint32_t(s.width);
    ni.InImage.BytesPerLine = uint32_t(s.width);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(s.dpi);
    return ni;
}

class FormRun : public StreamRun {
public:
    StreamCall Call(int i) override
    {
        const FormCall c = Plan()[size_t(i)];
        const FanFoldStream& s = SideStream(c.side);
        NIDATA ni = SideRecord(c.side);
        ni.InImage.Line = uint32_t(c.lines);
        const void* strip = c.lines ? &s.gray[size_t(c.first) * size_t(s.width)] : nullptr;
        void* page = nullptr;
        int64_t doGet = 0, status = 0;
        StreamCall out;
        out.msg = ContFormPaper(strip, &page, &ni, &doGet, &status, c.finished ? 1 : 0, kPageInches,
                                s.holesPerPage, kOverlapTop, kOverlapBottom);
        out.status = status;
        if (doGet) {
            out.width = ni.OutImage.ImageWidth;
            out.height = ni.OutImage.ImageHeight;
            out.bytes = CopiedOut(page, size_t(out.width) * size_t(out.height));
        }
        FreeMemory(page);
        return out;
    }
    // A job that ends early drops each side's form: a call with pDes and pSrc NULL.
    void Drop() override
    {
        for (int side = 0; side < 2; ++side) {
            NIDATA ni = SideRecord(side);
            int64_t doGet = 0, status = 0;
            ContFormPaper(nullptr, nullptr, &ni, &doGet, &status, 0, 0, 0, 0, 0);
        }
    }
};

const StreamLifeRegistration kRows([] {
    StreamJob job;
    job.name = "ContFormPaper_DuplexFanFold";
    job.calls = 2 * kCallsASide;
    job.start = [] { return std::make_unique<FormRun>(); };
    // A form the library no longer holds ends with it: the next strip starts a new one.
    job.afterReset = AfterReset::kAsFreshFromNext;
    job.failedIndexesPerCall = 6;
    return std::vector<StreamJob>{job};
});

}  // namespace
