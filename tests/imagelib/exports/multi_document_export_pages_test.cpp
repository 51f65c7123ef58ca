// A rendered flatbed page of CI's small set through DeskewCrop and GetMultipleImage as a
// caller drives them: every document is handed out once, deskewed at its true size, and
// each hand-out leaves its debug dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "veltro/page_output_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "veltro/deskew_crop_exports.h"
#include "tests/imagelib/exports/interface_test_support.h"
#include "tests/imagelib/multicrop/document_truth.h"
#include "tests/pages/synth/page_families.h"

namespace {

// DeskewCrop answers with the first document and GetMultipleImage, called with no source page,
// with each later one. One record, status and output pointer serve the whole chain, so the size
// read in the loop is that of the latest hand-out.
TEST(MultiDocumentExportPages, EveryDocumentHandedOutAtItsSize)
{
    using namespace pelvox::synth;
    const GeneratedPage page = MakePage({Family::kMultiDocument, 1, 3, true});
    NIDATA ni{};
    ni.InImage.ScanMode = page.colour ? kModeRGB : kModeGray;
    ni.InImage.BitsPerPixel = page.colour ? 24 : 8;
    ni.InImage.SamplePerPixel = page.colour ? 3 : 1;
    ni.InImage.Pixel = uint32_t(page.width);
    ni.InImage.Line = uint32_t(page.height);
    ni.InImage.BytesPerLine = uint32_t(page.width * (page.colour ? 3 : 1));
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(page.dpi);
    ni.InImage.CurPages = 1;
    ni.OutImage.AutoCrop = 0x80;  // every document, each deskewed
    ni.OutImage.Rotate = 1;
    TempFolder folder;
    SetDebugPath(folder.path().c_str());
    SetDebugLevel(kDebugImages | 1);
    // TakeNearest removes the size it matches, so this list shrinks with each hand-out. Its
    // remaining length is the count that status must report: with three documents, 2 after the
    // first and 0 after the last.
    std::vector<mcd_test::TruthSize> truth = mcd_test::TruthSizes(page);
    void* out = nullptr;
    int64_t status = 0;
    int64_t msg = DeskewCrop(page.pixels.data(), &out, &ni, nullptr, &status);
    size_t handedOut = 0;
    for (; msg == SS_SUCCESS; msg = GetMultipleImage(nullptr, &out, &ni, nullptr, &status)) {
        ++handedOut;
        // The limit comes from a fresh list because truth is shrinking. It stops the test before
        // TakeNearest would be asked to match against an empty list.
        ASSERT_LE(handedOut, mcd_test::TruthSizes(page).size()) << page.name;
        const double w = ni.OutImage.ImageWidth, h = ni.OutImage.ImageHeight;
        const mcd_test::TruthSize nearest = mcd_test::TakeNearest(&truth, w, h);
        EXPECT_NEAR(nearest.w, w, 2.0) << page.name << " " << handedOut;
        EXPECT_NEAR(nearest.h, h, 2.0) << page.name << " " << handedOut;
        EXPECT_EQ(int64_t(truth.size()), status);
        EXPECT_TRUE(folder.exists("DeskewCrop_FB_out" + std::to_string(handedOut) + ".tif")) << handedOut;
    }
    SetDebugLevel(0);
    // The chain ends through a refusal: the call after the last document answers SS_ILLEGALDATA,
    // and another code here means it broke off early.
    EXPECT_EQ(SS_ILLEGALDATA, msg);
    EXPECT_TRUE(truth.empty()) << page.name << ": " << truth.size() << " documents not handed out";
    FreeMemory(out);
}

}  // namespace
