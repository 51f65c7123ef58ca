// Stream-life rows of DeskewCropCont with GetDeskewCropContImage: a feeder job of skewed
// sheets on the black backing, through the plain engine (AutoCrop 0x10) and through the
// carrier-sheet layer, simplex and duplex. A call is one side: its analysis, then, when
// that succeeds, the read of its image; a side given again after its read failed gives
// the read alone again, as a caller does.
#include <memory>
#include <string>
#include <vector>

#include "tests/imagelib/exports/stream_life_sheets.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

struct StripJob {
    uint8_t scanType, autoCrop;
    int sides;
};

class StripCropRun : public StreamRun {
public:
    explicit StripCropRun(const StripJob& job) : job_(job) {}

    StreamCall Call(int i) override
    {
        const StreamSide& side = StreamSides()[size_t(i) % StreamSides().size()];
        StreamCall c;
        if (analysed_ != i) {
            ni_ = StreamSideRecord(side, job_.scanType, job_.autoCrop, uint16_t(i + 1));
            c.msg = DeskewCropCont(side.pixels.data(), nullptr, &ni_, nullptr, &c.status, &lines_);
        }
        analysed_ = c.msg == 0 ? i : -1;
        if (c.msg == 0) {
            void* out = nullptr;
            c.msg = GetDeskewCropContImage(side.pixels.data(), &out, &ni_, nullptr, &c.status, lines_);
            if (c.msg == 0) analysed_ = -1;
            if (c.msg == 0)
                c.bytes = CopiedOut(out, size_t(ni_.OutImage.ImageWidth) * ni_.OutImage.ImageHeight * size_t(side.bytes));
            FreeMemory(out);
        }
        c.width = ni_.OutImage.ImageWidth;
        c.height = ni_.OutImage.ImageHeight;
        return c;
    }

private:
    StripJob job_;
    int analysed_ = -1;  // the side whose read failed
    NIDATA ni_{};
    int64_t lines_ = 0;
};

StreamJob MakeJob(const std::string& name, const StripJob& strip)
{
    return SheetJob(name, strip.sides, [strip] { return std::make_unique<StripCropRun>(strip); });
}

const StreamLifeRegistration kRows([] {
    return std::vector<StreamJob>{
        MakeJob("DeskewCropContPlainSimplex", {1, 0x11, 3}),
        MakeJob("DeskewCropContPlainDuplex", {2, 0x11, 4}),
        MakeJob("DeskewCropContCarrierSimplex", {1, 0x01, 3}),
        MakeJob("DeskewCropContCarrierDuplex", {2, 0x01, 4}),
    };
});

}  // namespace
