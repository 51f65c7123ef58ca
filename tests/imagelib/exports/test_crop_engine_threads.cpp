// DeskewCrop and SwitchBackground on feeder pages from two threads at once. Each sets the
// crop engine's page and background flags and makes two strip-wise calls: the engine is
// held from the flags to the image, so every call gives the answer it gives alone.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/crop_export_fixture.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/page_output_exports.h"

namespace {

using Answer = CropAnswer;

Answer CropWith(PageExport crop, const std::vector<uint8_t>& page)
{
    NIDATA ni = SheetRecord(kModeGray, 1);
    void* out = nullptr;
    Answer a;
    a.msg = crop(page.data(), &out, &ni, nullptr, &a.status);
    a.width = ni.OutImage.ImageWidth;
    a.height = ni.OutImage.ImageHeight;
    if (a.msg == SS_SUCCESS && out)
        a.output.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size_t(a.width) * a.height);
    FreeMemory(out);
    return a;
}

using CropEngineThreads = CropExportTest;

TEST_F(CropEngineThreads, DeskewCropAndSwitchBackgroundGiveTheirOneThreadAnswers)
{
    const std::vector<uint8_t> page = SpreadPixels(TurnedSheet(3.0), 1);
    const Answer crop = CropWith(DeskewCrop, page), switched = CropWith(SwitchBackground, page);
    ASSERT_EQ(crop.msg, SS_SUCCESS);
    ASSERT_EQ(switched.msg, SS_SUCCESS);
    ASSERT_FALSE(crop == switched) << "the page does not tell the two exports apart";

    constexpr int kCalls = 12;
    std::atomic<bool> go{false};
    const auto caller = [&](PageExport e, const Answer* alone, int* others) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < kCalls; ++i)
            if (!(CropWith(e, page) == *alone)) ++*others;
    };
    int otherCrops = 0, otherSwitches = 0;
    std::thread a(caller, DeskewCrop, &crop, &otherCrops), b(caller, SwitchBackground, &switched, &otherSwitches);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(otherCrops, 0) << "DeskewCrop calls with another answer than alone";
    EXPECT_EQ(otherSwitches, 0) << "SwitchBackground calls with another answer than alone";
    EXPECT_FALSE(cdcIsBusy());
}

}  // namespace
