// ContFormPaper: a page cut through the export, its resets, and the library's last
// closing dropping a document in progress.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/cfp_front_end.h"
#include "imagelib/exports/lifecycle.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"
#include "veltro/form_and_book_exports.h"

namespace {

constexpr uint32_t kWidth = 300, kLines = 250;

NIDATA RearGrayStrip()
{
    NIDATA ni{};
    ni.InImage.ScanType = 3;
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kLines;
    ni.InImage.BytesPerLine = kWidth;
    ni.InImage.XRes = ni.InImage.YRes = 100;
    return ni;
}

class ContFormPaperExport : public ::testing::Test {
protected:
    void TearDown() override { ContFormPaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0); }

    // 2.5 in of blank paper on the rear side, ending the document, 2-in pages.
    int64_t CutLastStrip(NIDATA& ni, void** page, int64_t* doGet, int64_t* status)
    {
        const std::vector<uint8_t> paper(size_t(kWidth) * kLines, 230);
        return ContFormPaper(paper.data(), page, &ni, doGet, status, 1, 2.0f, 5, 0, 0);
    }
};

TEST_F(ContFormPaperExport, AFinishedDocumentIsCutIntoPagesAndTheSideReset)
{
    NIDATA ni = RearGrayStrip();
    void* page = nullptr;
    int64_t doGet = 0, status = 7;
    EXPECT_EQ(CutLastStrip(ni, &page, &doGet, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(doGet, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(+ni.OutImage.ImageWidth, kWidth);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 200u);
    EXPECT_EQ(static_cast<uint8_t*>(page)[kWidth * 100 + 5], 230);
    FreeMemory(page);
    EXPECT_EQ(cfpCheckImage(1), 1);
    // The 50 lines left are under an inch: no page, and the side is done. A call without a
    // strip reads neither Line nor BytesPerLine.
    page = nullptr;
    ni.InImage.Line = 0xFFFFFFFFu;
    ni.InImage.BytesPerLine = 0xFFFFFFFFu;
    EXPECT_EQ(ContFormPaper(nullptr, &page, &ni, &doGet, &status, 1, 2.0f, 5, 0, 0), 0);
    EXPECT_EQ(doGet, 0);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 0u);
    EXPECT_EQ(cfpCheckImage(1), 0);
}

TEST_F(ContFormPaperExport, ResetsDropTheDocumentInProgress)
{
    NIDATA ni = RearGrayStrip();
    int64_t doGet = 0, status = 0;
    const std::vector<uint8_t> paper(size_t(kWidth) * kLines, 230);
    auto start = [&] {
        void* page = nullptr;
        ASSERT_EQ(ContFormPaper(paper.data(), &page, &ni, &doGet, &status, 0, 11.0f, 22, 0, 0), 0);
        ASSERT_EQ(cfpCheckImage(1), 1);
    };
    start();
    EXPECT_EQ(ContFormPaper(nullptr, nullptr, &ni, &doGet, &status, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(cfpCheckImage(1), 0);
    start();
    EXPECT_EQ(ContFormPaper(nullptr, nullptr, nullptr, nullptr, &status, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(cfpCheckImage(1), 0);
    // Opening and closing the library: only the last closing resets the engines.
    SetInitializeStatus(0);
    InitializeLib(nullptr);
    start();
    InitializeLib(nullptr);
    TerminateLib();
    EXPECT_EQ(cfpCheckImage(1), 1);
    TerminateLib();
    EXPECT_EQ(cfpCheckImage(1), 0);
}

}  // namespace
