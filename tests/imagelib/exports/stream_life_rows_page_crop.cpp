// The one-shot page crop in the stream-life table: no stream of its own, but the page a
// caller may crop with DeskewCrop between any two calls of another export's job. A rear
// (CurPages 2) of a duplex feeder job, so that it takes what the engine keeps between
// pages.
#include <memory>
#include <vector>

#include "tests/imagelib/exports/stream_life_sheets.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

StreamCall CropPage()
{
    const StreamSide& side = StreamSides()[1];
    NIDATA ni = StreamSideRecord(side, 2, 0x01, 2);
    StreamCall c;
    void* out = nullptr;
    c.msg = DeskewCrop(side.pixels.data(), &out, &ni, nullptr, &c.status);
    c.width = ni.OutImage.ImageWidth;
    c.height = ni.OutImage.ImageHeight;
    if (c.msg == 0) c.bytes = CopiedOut(out, size_t(c.width) * size_t(c.height) * size_t(side.bytes));
    FreeMemory(out);
    return c;
}

const StreamIntruderRegistration kIntruder([] {
    return std::vector<StreamIntruder>{{"a DeskewCrop page", "DeskewCrop", [] { return std::vector<StreamCall>{CropPage()}; }}};
});

}  // namespace
