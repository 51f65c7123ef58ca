// Stream-life rows of Merge2Side: a duplex feeder job of skewed sheets on the black
// backing, each call merging the two sides of one sheet, side by side and one above the
// other. The first sheet starts the job's settings and backing; the later ones follow it.
#include <memory>
#include <string>
#include <vector>

#include "tests/imagelib/exports/stream_life_sheets.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"

namespace {

constexpr int kSheets = 3;

class MergeRun : public StreamRun {
public:
    explicit MergeRun(uint8_t merge) : merge_(merge) {}

    StreamCall Call(int i) override
    {
        const std::vector<StreamSide>& sides = StreamSides();
        const StreamSide& front = sides[size_t(2 * i) % sides.size()];
        const StreamSide& rear = sides[size_t(2 * i + 1) % sides.size()];
        NIDATA ni = StreamSideRecord(front, 2, 0x01, uint16_t(2 * i + 1));
        ni.OutImage.Merge2Side = merge_;
        StreamCall c;
        void* out = nullptr;
        c.msg = Merge2Side(front.pixels.data(), &out, &ni, rear.pixels.data(), &c.status);
        c.width = ni.OutImage.ImageWidth;
        c.height = ni.OutImage.ImageHeight;
        if (c.msg == 0) c.bytes = CopiedOut(out, size_t(c.width) * size_t(c.height) * size_t(front.bytes));
        FreeMemory(out);
        return c;
    }

private:
    uint8_t merge_;
};

StreamJob MakeJob(const std::string& name, uint8_t merge)
{
    return SheetJob(name, kSheets, [merge] { return std::make_unique<MergeRun>(merge); });
}

const StreamLifeRegistration kRows([] {
    return std::vector<StreamJob>{
        MakeJob("Merge2SideBeside", 0x01),
        MakeJob("Merge2SideAbove", 0x81),
    };
});

// Between other exports' calls: one sheet merged side by side, a job's second.
const StreamIntruderRegistration kIntruder([] {
    return std::vector<StreamIntruder>{
        {"a Merge2Side sheet", "Merge2Side", [] { return std::vector<StreamCall>{MergeRun(0x01).Call(1)}; }}};
});

}  // namespace
