// Lineart conversion of gray pages with the real image library, loaded the way the
// backend loads it: page size, real binarisation, inversion into SANE's sense; and the
// ways a binarisation can fail without a gray page going out as lineart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "backend/acquisition/lineart_conversion.h"
#include "backend/acquisition/qv_image_proc.h"
#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "tests/backend/packed_field.h"

namespace {

constexpr uint8_t kPaper = 215;
constexpr uint8_t kInk = 25;

// A page of paper with dark bars: vertical strokes 4 pixels wide every 40 pixels and a
// horizontal one, like the stems and rules of printed text.
std::vector<uint8_t> TextLikePage(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> page(size_t(width) * height, kPaper);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const bool stem = x % 40 >= 20 && x % 40 < 24 && y >= 8 && y + 8 < height;
            const bool rule = y >= height / 2 && y < height / 2 + 4 && x >= 16 && x + 16 < width;
            if (stem || rule)
                page[size_t(y) * width + x] = kInk;
        }
    return page;
}

int Bit(const uint8_t* row, uint32_t x)
{
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

class Lineart : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        savedFolder_ = g_LibraryFolders[0];
        g_LibraryFolders[0] = kVeltroDir.c_str();
        ASSERT_EQ(LoadVeltro(), 1);
        ASSERT_NE(g_Veltro.lThreshold, nullptr);
        library_ = g_Veltro;
        ASSERT_GE(KZ_InitializeLib(), 0);
    }

    static void TearDownTestSuite()
    {
        g_Veltro = library_;
        KZ_TerminateLib();
        FreeVeltro();
        g_Veltro = ImageLibTable{};
        g_LibraryFolders[0] = savedFolder_;
    }

    void SetUp() override { g_Veltro = library_; }

    // Puts the page into the scanner's page buffer.
    void Hold(const std::vector<uint8_t>& page)
    {
        buffer_ = page;
        BUFFER& b = s_.driver_buffer;
        b.pBuffer = b.pData = buffer_.data();
        b.dwBufferSize = b.dwDataSize = static_cast<uint32_t>(buffer_.size());
    }

    static inline const std::string kVeltroDir = VELTRO_DIR;
    static inline const char* savedFolder_ = nullptr;
    static inline ImageLibTable library_{};
    Qorvane_Scanner s_{};
    std::vector<uint8_t> buffer_;
};

struct Page {
    uint16_t dpi;
    uint32_t width, height;
};

// At each threshold family's resolution: whole bytes of the width, 1 bit per pixel,
// ink as set bits and paper as clear ones.
TEST_F(Lineart, GrayPagesBecomeInvertedOneBitPages)
{
    for (const Page p : {Page{150, 1700, 120}, Page{300, 1701, 160}, Page{600, 1203, 200}}) {
        SCOPED_TRACE(p.dpi);
        const std::vector<uint8_t> gray = TextLikePage(p.width, p.height);
        Hold(gray);
        Image_Info info{p.width, p.height, p.width, 8, p.dpi};
        ASSERT_EQ(ConvertImageFormat(&s_, &info, 0x01), SANE_STATUS_GOOD);
        const uint32_t bpl = p.width / 8;
        EXPECT_EQ(info.Width, 8 * bpl);
        EXPECT_EQ(info.Height, p.height);
        EXPECT_EQ(info.BytesPerLine, bpl);
        EXPECT_EQ(info.BitsPerPixel, 1);
        EXPECT_EQ(s_.driver_buffer.dwDataSize, p.height * bpl);
        EXPECT_EQ(s_.driver_buffer.pData, s_.driver_buffer.pBuffer);

        int wrong = 0, checked = 0;
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < info.Width; ++x) {
                const uint8_t v = gray[size_t(y) * p.width + x];
                // Strokes' centres and paper away from any edge.
                const bool inkCentre = v == kInk && (x % 40 == 21 || x % 40 == 22 ||
                                                     y == p.height / 2 + 1 || y == p.height / 2 + 2);
                const bool openPaper = x % 40 < 12 && (y < p.height / 2 - 8 || y > p.height / 2 + 12);
                if (!inkCentre && !openPaper)
                    continue;
                ++checked;
                wrong += Bit(buffer_.data() + size_t(y) * bpl, x) != (inkCentre ? 1 : 0);
            }
        EXPECT_GT(checked, 1000);
        EXPECT_EQ(wrong, 0);
    }
}

// Pages that owe gray or colour too, and pages already 1 bit deep, stay as they are.
TEST_F(Lineart, OtherOutputsLeaveThePage)
{
    const std::vector<uint8_t> gray = TextLikePage(64, 32);
    for (const uint8_t mode : {0x03, 0x05, 0x02, 0x00}) {
        Hold(gray);
        Image_Info info{64, 32, 64, 8, 300};
        EXPECT_EQ(ConvertImageFormat(&s_, &info, mode), SANE_STATUS_GOOD) << int(mode);
        EXPECT_EQ(info.BitsPerPixel, 8) << int(mode);
        EXPECT_EQ(buffer_, gray) << int(mode);
    }
    Hold(gray);
    Image_Info bw{64, 32, 8, 1, 300};
    EXPECT_EQ(ConvertImageFormat(&s_, &bw, 0x01), SANE_STATUS_GOOD);
    EXPECT_EQ(buffer_, gray);
}

// What a stand-in threshold answers and what it was handed.
struct ThresholdScript {
    int64_t result = 0;
    int64_t status = 0;
    uint32_t reportedHeight = 0;
    int sensitivity = -1;
};
ThresholdScript g_script;

int64_t ScriptedThreshold(const void*, void**, NIDATA* pNi, void*, int64_t* pStatus)
{
    g_script.sensitivity = Field(pNi->OutImage.BW.DyThreshold);
    pNi->OutImage.ImageWidth = 8 * Field(pNi->OutImage.BW.BytesPerLine);
    pNi->OutImage.ImageHeight = g_script.reportedHeight ? g_script.reportedHeight : Field(pNi->InImage.Line);
    *pStatus = g_script.status;
    return g_script.result;
}

// No threshold, or a failed one: an error status, the page and its description as they
// were (still gray, not inverted), never a gray page with a good status.
TEST_F(Lineart, FailedBinarisationEndsThePageWithAnError)
{
    struct Case {
        const char* what;
        bool missing;
        ThresholdScript script;
        SANE_Status want;
    } cases[] = {
        {"library without lThreshold", true, {}, SANE_STATUS_UNSUPPORTED},
        {"low memory", false, {-4001, -1012}, SANE_STATUS_NO_MEM},
        {"bad scan mode", false, {-4003, -1006}, SANE_STATUS_UNSUPPORTED},
        {"failure without a status code", false, {-4001, 0}, SANE_STATUS_IO_ERROR},
        {"result larger than the buffer", false, {0, 0, 1000}, SANE_STATUS_IO_ERROR},
    };
    const std::vector<uint8_t> gray = TextLikePage(64, 32);
    for (const Case& c : cases) {
        g_script = c.script;
        g_Veltro.lThreshold = c.missing ? nullptr : ScriptedThreshold;
        Hold(gray);
        Image_Info info{64, 32, 64, 8, 300};
        EXPECT_EQ(ConvertImageFormat(&s_, &info, 0x01), c.want) << c.what;
        EXPECT_EQ(info.BitsPerPixel, 8) << c.what;
        EXPECT_EQ(info.BytesPerLine, 64u) << c.what;
        EXPECT_EQ(buffer_, gray) << c.what;
    }

    // The real library refuses a depth it cannot binarise.
    g_Veltro = library_;
    Hold(gray);
    Image_Info odd{32, 32, 64, 16, 300};
    EXPECT_EQ(ConvertImageFormat(&s_, &odd, 0x01), SANE_STATUS_UNSUPPORTED);
    EXPECT_EQ(buffer_, gray);
}

// Sensitivities outside 1 to 30 become 20, and that is stored back.
TEST_F(Lineart, SensitivityOutsideItsRangeBecomesTwenty)
{
    g_Veltro.lThreshold = ScriptedThreshold;
    for (const auto& [set, used] : {std::pair{0, 20}, {31, 20}, {1, 1}, {30, 30}}) {
        g_script = {};
        s_.adv_setting.BW.Sensitivity = static_cast<uint8_t>(set);
        Hold(TextLikePage(64, 8));
        Image_Info info{64, 8, 64, 8, 300};
        ASSERT_EQ(ConvertImageFormat(&s_, &info, 0x01), SANE_STATUS_GOOD);
        EXPECT_EQ(g_script.sensitivity, used) << set;
        EXPECT_EQ(s_.adv_setting.BW.Sensitivity, used) << set;
    }
}

// The page description handed to the library: side, page number, depth and the
// source's background and maximum width at the page's resolution.
TEST(PageDescription, DescribesPageAndSource)
{
    Qorvane_Scanner s{};
    s.newAbility.FlatbedMaxWidth = 2550;
    s.newAbility.ADFMaxWidth = 2600;
    s.newAbility.FrontADFBackground_R = 128;
    s.newAbility.FrontADFBackground_G = 128;
    s.newAbility.FrontADFBackground_B = 128;
    s.page = 4;
    g_bNewQvApi = 1;
    struct Case {
        source_mode source;
        uint8_t scanType, background;
        uint16_t maxWidth;
    } cases[] = {{QV_NORMAL, 0, 0, 1700}, {QV_TRANSPARENT, 0, 0, 1700},
                 {QV_ADF, 1, 255, 1733}, {QV_ADF_DUPLEX, 2, 255, 1733}, {QV_ADF_REAR, 3, 255, 1733}};
    for (const Case& c : cases) {
        s.source_mode = c.source;
        NIDATA ni;
        std::memset(&ni, 0xAB, sizeof ni);
        InitialNiData(&s, &ni, Image_Info{1700, 2200, 5100, 24, 200});
        EXPECT_EQ(Field(ni.InImage.ScanType), c.scanType) << c.source;
        EXPECT_EQ(Field(ni.InImage.BackgroundColor), c.background) << c.source;
        EXPECT_EQ(Field(ni.InImage.ScanTypeMaxWidth), c.maxWidth) << c.source;
        EXPECT_EQ(Field(ni.InImage.CurPages), 5);
        EXPECT_EQ(Field(ni.InImage.ScanMode), 4);
        EXPECT_EQ(Field(ni.InImage.SamplePerPixel), 3);
        EXPECT_EQ(Field(ni.InImage.BitsPerPixel), 24);
        EXPECT_EQ(Field(ni.InImage.Pixel), 1700u);
        EXPECT_EQ(Field(ni.InImage.Line), 2200u);
        EXPECT_EQ(Field(ni.InImage.BytesPerLine), 5100u);
        EXPECT_EQ(Field(ni.InImage.XRes), 200);
        EXPECT_EQ(Field(ni.Size), 0u);
        EXPECT_EQ(Field(ni.OutImage.OutMode), 0);
    }
    // A darker feeder background than half of white.
    s.newAbility.FrontADFBackground_B = 127;
    s.source_mode = QV_ADF;
    NIDATA ni;
    InitialNiData(&s, &ni, Image_Info{1700, 2200, 1700, 8, 200});
    EXPECT_EQ(Field(ni.InImage.BackgroundColor), 0);
    EXPECT_EQ(Field(ni.InImage.ScanMode), 2);
    g_bNewQvApi = 0;
}

}  // namespace
