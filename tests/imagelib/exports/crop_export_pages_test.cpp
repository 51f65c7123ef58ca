// Rendered duplex pages through the crop exports as a feeder job calls them: a carrier
// sheet merged by the carrier-sheet layer (the front waits, the rear brings the merged
// page) and the same two sides merged in one call by Merge2Side, side by side and one
// above the other.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "veltro/merge_two_sides_export.h"
#include "imagelib/services/allocator.h"
#include "veltro/deskew_crop_exports.h"
#include "tests/imagelib/exports/crop_export_fixture.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "tests/pages/synth/page_families.h"

namespace {

using pelvox::synth::Family;
using pelvox::synth::GeneratedPage;

// Rendered once: each page costs seconds under the sanitiser.
const GeneratedPage& SheetPage()
{
    static const GeneratedPage page = pelvox::synth::MakePage({Family::kCarrierSheet, 1, 1, true});
    return page;
}

NIDATA DuplexRecord(const GeneratedPage& page, uint16_t curPages)
{
    NIDATA ni = CropPageRecord({2, 3, uint32_t(page.width), uint32_t(page.height), uint16_t(page.dpi), 255}, 0x01);
    ni.InImage.CurPages = curPages;
    ni.OutImage.Merge2Side = 0x01;
    return ni;
}

struct Delivered {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, height = 0;
    bool image = false;
};

Delivered RunSide(const GeneratedPage& page, uint16_t curPages)
{
    NIDATA ni = DuplexRecord(page, curPages);
    Delivered d;
    int64_t lines = 0;
    d.msg = DeskewCropCont(page.pixels.data(), nullptr, &ni, nullptr, &d.status, &lines);
    const uint32_t announcedWidth = ni.OutImage.ImageWidth, announcedHeight = ni.OutImage.ImageHeight;
    if (d.msg != 0) return d;
    void* out = nullptr;
    d.msg = GetDeskewCropContImage(page.pixels.data(), &out, &ni, nullptr, &d.status, lines);
    d.width = ni.OutImage.ImageWidth;
    d.height = ni.OutImage.ImageHeight;
    EXPECT_EQ(d.width, announcedWidth);
    EXPECT_EQ(d.height, announcedHeight);
    d.image = out != nullptr;
    FreeMemory(out);
    return d;
}

class CropExportPages : public CropExportTest {};

// A recognised carrier sheet in merge mode: the front waits for its rear (status -1003,
// 0 x 0) and the rear brings the merged page. The rendered sheet carries the type 5
// pattern, which is looked for only when the sheet type enables it; the library reads
// the type from the (empty) product store on its first strip call, so the test sets it
// after that call, as a product setting would.
TEST_F(CropExportPages, ADuplexCarrierSheetIsMergedOnTheRear)
{
    const GeneratedPage& page = SheetPage();
    ASSERT_TRUE(page.colour);
    RunSide(page, 1);
    m2sReset();
    m2sSetCarrierSheetType(1, 17);

    const Delivered front = RunSide(page, 1);
    EXPECT_EQ(front.msg, 0);
    EXPECT_EQ(front.status, -1003);
    EXPECT_EQ(front.width, 0u);
    EXPECT_FALSE(front.image);

    const Delivered rear = RunSide(page, 2);
    EXPECT_EQ(rear.msg, 0);
    EXPECT_EQ(rear.status, 0);
    EXPECT_TRUE(rear.image);
    EXPECT_GT(rear.width, uint32_t(page.width)) << "the two sides side by side";
    EXPECT_FALSE(cdcIsBusy());
    m2sSetCarrierSheetType(1, 0);
}

TEST_F(CropExportPages, Merge2SideLaysTheSidesBesideOrAboveEachOther)
{
    const GeneratedPage& page = SheetPage();
    uint32_t besideWidth = 0, besideHeight = 0;
    for (uint8_t merge : {uint8_t(0x01), uint8_t(0x81)}) {
        SCOPED_TRACE(int(merge));
        NIDATA ni = DuplexRecord(page, 1);
        ni.OutImage.Merge2Side = merge;
        void* out = nullptr;
        int64_t status = -1;
        ASSERT_EQ(Merge2Side(page.pixels.data(), &out, &ni, page.pixels.data(), &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_NE(out, nullptr);
        FreeMemory(out);
        EXPECT_FALSE(cdcIsBusy());
        const uint32_t width = ni.OutImage.ImageWidth, height = ni.OutImage.ImageHeight;
        if (merge == 0x01) {
            besideWidth = width;
            besideHeight = height;
        } else {
            EXPECT_LT(width, besideWidth);
            EXPECT_GT(height, besideHeight);
        }
    }
}

}  // namespace
