// Pages from outside checks through DeskewCrop, called as a caller of the library calls
// it on a feeder page: the document comes out whole, with at most a few lines of backing.
#include <gtest/gtest.h>

#include <string>

#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "tests/imagelib/blankpage/case_page.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "veltro/deskew_crop_exports.h"

namespace {

struct CropCase {
    const char* name;
    const char* file;
    int32_t dpi, backing;
    int32_t width, height;  // the document's
    int32_t spare;          // lines of backing the crop may keep beside it, each way
};

class CasePages : public testing::TestWithParam<CropCase> {};

TEST_P(CasePages, DocumentComesOutWhole)
{
    const CropCase& c = GetParam();
    const CasePage page = ReadCasePage(std::string(CASE_PAGES_DIR) + "/" + c.file);
    ASSERT_EQ(page.channels, 3) << c.file;
    SetInitializeStatus(1);
    NIDATA ni = CropPageRecord(
        {1, 3, uint32_t(page.width), uint32_t(page.height), uint16_t(c.dpi), uint8_t(c.backing)}, 0x11);
    ni.InImage.ScanTypeMaxWidth = uint16_t(page.width);
    void* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(DeskewCrop(page.px.data(), &out, &ni, nullptr, &status), 0);
    FreeMemory(out);
    EXPECT_GE(int32_t(ni.OutImage.ImageWidth), c.width);
    EXPECT_LE(int32_t(ni.OutImage.ImageWidth), c.width + c.spare);
    EXPECT_GE(int32_t(ni.OutImage.ImageHeight), c.height);
    EXPECT_LE(int32_t(ni.OutImage.ImageHeight), c.height + c.spare);
}

INSTANTIATE_TEST_SUITE_P(
    Feeder, CasePages,
    // A card printed dark along its top, with the thin shadow its edges cast on the backing.
    testing::Values(CropCase{"CardOnWhiteBacking", "card-on-white-backing.png", 300, 237, 1011, 638, 9}),
    [](const testing::TestParamInfo<CropCase>& i) { return std::string(i.param.name); });

}  // namespace
