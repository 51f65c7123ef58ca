// Pages that the driver changes in software, through the whole driver against the
// emulated scanner: the device's aligned width cut back to the caller's, a 150-dpi
// request scanned at 200 dpi and resized, flat sheets across the offered resolutions, and
// duplex streams interleaved by the scanner split into byte-exact sides in every
// de-multiplex mode.
#include <algorithm>

#include "driver/pipeline/stages/image_process.h"
#include "driver/device/models/stage_parameters.h"
#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/driver/pipeline/jobs/job_harness.h"

namespace delivery {
namespace {

constexpr long long kEOP = -MOKU_END_OF_PAGE;

// The emulator's pattern page of the device's window.
std::vector<BYTE> ScannerPage(DWORD dwPixels, DWORD dwLines, BYTE bBits, uint32_t salt, int nSheet, int nSide)
{
    return jobs::PatternSide(salt, dwPixels, dwLines, bBits, nSheet, nSide);
}

// The first dwKeep bytes of every line of dwLine bytes.
std::vector<BYTE> LeftColumns(const std::vector<BYTE>& page, DWORD dwLine, DWORD dwKeep)
{
    std::vector<BYTE> kept;
    for (size_t n = 0; n + dwLine <= page.size(); n += dwLine)
        kept.insert(kept.end(), page.begin() + n, page.begin() + n + dwKeep);
    return kept;
}

// Where two pages part: their sizes and the first byte that differs.
std::string Difference(const std::vector<BYTE>& got, const std::vector<BYTE>& want)
{
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "";
    return "sizes " + std::to_string(got.size()) + "/" + std::to_string(want.size()) + ", first difference at " +
           std::to_string(i);
}

class EmulatedImageProcess : public testing::Test {
protected:
    void TearDown() override { session.Close(); }

    // Scans nPages pages of one job; each lands in pages_.
    void ScanJob(const SCANPARAMETER_VER200& request, int nPages)
    {
        ASSERT_EQ(session.SetParameter(request), 0);
        ASSERT_EQ(session.StartJob(), 0);
        for (int n = 0; n < nPages; ++n) {
            Page page;
            long lStop = 0;
            ASSERT_EQ(session.ScanPage(32000, &page, &lStop), 0) << "page " << n;
            EXPECT_EQ(page.codes, std::vector<long long>{kEOP}) << "page " << n;
            scanned.push_back(page.bytes);
        }
        EXPECT_EQ(session.StopJob(), 0);
    }

    CallerSession session;
    std::vector<std::vector<BYTE>> scanned;
};

// Gray pixels not a multiple of the device's boundary of 16: the device scans 64 and the
// cut stage gives back the caller's 61.
TEST_F(EmulatedImageProcess, AlignedWidthIsCutBackToTheCallersPixels)
{
    ASSERT_TRUE(session.Open("device serial=PVX1\ninquiry 71=16\nsheets count=2 sides=simplex front=pattern salt=4\n"));
    ScanJob(Request(1, 61, 40, 8), 2);
    ASSERT_EQ(scanned.size(), 2u);
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(Difference(scanned[n], LeftColumns(ScannerPage(64, 40, 8, 4, n + 1, 0), 64, 61)), "") << "page " << n;
}

struct ResizeCase {
    const char* szName;
    BYTE bBits;
};

class EmulatedResize : public EmulatedImageProcess, public testing::WithParamInterface<ResizeCase> {};

// 150 dpi over 128 x 80 (1/300 inch): the device scans 85 x 53 pixels at 200 dpi and the
// bilinear stage makes 64 x 40 of them, packet by packet as the pages arrive; the result
// equals the stage over the whole page at once.
TEST_P(EmulatedResize, RequestBelowTheNativeResolutionIsResized)
{
    const BYTE bBits = GetParam().bBits;
    ASSERT_TRUE(session.Open("device serial=PVX1\nsheets count=2 sides=simplex front=pattern salt=9\n"));
    SCANPARAMETER_VER200 request = Request(1, 64, 40, bBits);
    request.XRes = request.YRes = 150;
    request.Width = 128;
    request.Length = 80;
    ScanJob(request, 2);
    ASSERT_EQ(scanned.size(), 2u);

    CImageProcess_Parameter_Scale scale{};
    scale.dwSrcWidth = 85;
    scale.dwSrcLength = 53;
    scale.dwDestWidth = 64;
    scale.dwDestLength = 40;
    scale.dwBitsPerPixel = bBits;
    const CImageProcess_InitializeParameter list[] = {{IMAGE_PROCESS_BILINEAR_SCALE, &scale}};
    for (int n = 0; n < 2; ++n) {
        CImageProcess chain;
        ASSERT_TRUE(chain.Initialize(1, list));
        const std::vector<BYTE> device = ScannerPage(85, 53, bBits, 9, n + 1, 0);
        const BYTE* pOut = nullptr;
        DWORD dwOut = 0;
        ASSERT_TRUE(chain.Process(device.data(), static_cast<DWORD>(device.size()), &pOut, &dwOut));
        ASSERT_EQ(dwOut, 64u * 40 * bBits / 8);
        EXPECT_EQ(Difference(scanned[n], std::vector<BYTE>(pOut, pOut + dwOut)), "") << "page " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, EmulatedResize, testing::Values(ResizeCase{"Gray", 8}, ResizeCase{"Colour", 24}),
                         [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.szName; });

struct ResolutionBand {
    const char* szName;
    BYTE bBits;
    WORD wFrom, wTo;  // resolutions from wFrom up to below wTo
};

void PrintTo(const ResolutionBand& band, std::ostream* os)
{
    *os << band.szName;
}

class EmulatedFlatSheets : public EmulatedImageProcess, public testing::WithParamInterface<ResolutionBand> {};

// Flat sheets of 0, 128 and 255 keep their level at every resolution the backend offers:
// below 200 dpi scanned at 200, above it at 300 or 600, and resized. Each job runs until
// the feeder is empty, as a front end's batch does. It exists for the scalers' rounding
// that turned white grey at the resized resolutions, and for weights wrong at one ratio
// alone (20:11, 110 and 330 dpi), which a sample of the resolutions missed.
TEST_P(EmulatedFlatSheets, KeepTheirLevelAcrossTheOfferedResolutions)
{
    const ResolutionBand& band = GetParam();
    const BYTE levels[] = {0, 128, 255};
    std::string profile = "device serial=PVX1\n";
    for (BYTE level : levels)
        profile += "sheets count=1 sides=simplex front=flat:" + std::to_string(level) + "\n";
    for (DWORD dpi = band.wFrom; dpi < band.wTo; ++dpi) {
        const WORD wDpi = static_cast<WORD>(dpi);
        ASSERT_TRUE(session.Open(profile));
        // A fifth of an inch by a tenth.
        SCANPARAMETER_VER200 request = Request(1, wDpi / 5, wDpi / 10, band.bBits);
        request.XRes = request.YRes = wDpi;
        request.Width = 60;
        request.Length = 30;
        ASSERT_EQ(session.SetParameter(request), 0);
        ASSERT_EQ(session.StartJob(), 0);
        for (BYTE level : levels) {
            Page page;
            long lStop = 0;
            ASSERT_EQ(session.ScanPage(32000, &page, &lStop), 0) << wDpi << " dpi";
            ASSERT_EQ(page.bytes.size(), size_t(request.BytesPerLine) * request.LineNum) << wDpi << " dpi";
            const auto off = std::find_if(page.bytes.begin(), page.bytes.end(), [&](BYTE b) { return b != level; });
            ASSERT_EQ(off, page.bytes.end()) << wDpi << " dpi: byte " << (off - page.bytes.begin())
                                             << " of the sheet of " << int(level) << " is " << int(*off);
        }
        Page empty;
        long lStop = 0;
        EXPECT_EQ(session.ScanPage(32000, &empty, &lStop), -MOKU_NO_PAPER_IN_ADF) << wDpi << " dpi";
        EXPECT_EQ(session.StopJob(), 0) << wDpi << " dpi";
        session.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, EmulatedFlatSheets,
                         testing::Values(ResolutionBand{"GrayTo199", 8, 75, 200},
                                         ResolutionBand{"GrayTo299", 8, 200, 300},
                                         ResolutionBand{"GrayTo449", 8, 300, 450},
                                         ResolutionBand{"GrayTo600", 8, 450, 601},
                                         ResolutionBand{"ColourTo199", 24, 75, 200},
                                         ResolutionBand{"ColourTo299", 24, 200, 300},
                                         ResolutionBand{"ColourTo449", 24, 300, 450},
                                         ResolutionBand{"ColourTo600", 24, 450, 601}),
                         [](const testing::TestParamInfo<ResolutionBand>& info) { return info.param.szName; });

struct DeMuxCase {
    const char* szName;
    int nMode;
    DWORD dwPixels;  // 61: the image-process thread cuts each side after the split
    bool blEndMark;  // sheets end with an end-of-page mark before the window's end
};

class EmulatedDeMux : public EmulatedImageProcess, public testing::WithParamInterface<DeMuxCase> {};

// Mode 0 sends the sides in two streams side by side; modes 1 to 3 interleave them in
// one stream, in units of 16 lines here: 40 lines leave a last partial
// unit of 8 lines on each side. In mode 3 the sheets end with an end-of-page mark before
// the window's end, so that the padding after the last front unit comes with the data.
TEST_P(EmulatedDeMux, DuplexSidesArriveByteExact)
{
    const DeMuxCase& c = GetParam();
    ASSERT_TRUE(session.Open("device serial=PVX1 duplex_mode=" + std::to_string(c.nMode) +
                             " demux=16\ninquiry 71=16\nsheets count=2 sides=duplex front=pattern rear=pattern salt=6" +
                             (c.blEndMark ? " length=40\n" : "\n")));
    SCANPARAMETER_VER200 request = Request(4, c.dwPixels, c.blEndMark ? 48 : 40, 8);
    request.CtrlMode = 0;  // pages as long as the sheets
    ScanJob(request, 4);
    ASSERT_EQ(scanned.size(), 4u);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(Difference(scanned[n], LeftColumns(ScannerPage(64, 40, 8, 6, n / 2 + 1, n % 2), 64, c.dwPixels)), "")
            << "page " << n;
}

INSTANTIATE_TEST_SUITE_P(Modes, EmulatedDeMux,
                         testing::Values(DeMuxCase{"RearBesideFrontAndCut", 0, 61, false},
                                         DeMuxCase{"Units", 1, 64, false}, DeMuxCase{"WholeSides", 2, 64, false},
                                         DeMuxCase{"PaddedSides", 3, 64, true},
                                         DeMuxCase{"UnitsAndCut", 1, 61, false},
                                         DeMuxCase{"WholeSidesAndCut", 2, 61, false},
                                         DeMuxCase{"PaddedSidesAndCut", 3, 61, true}),
                         [](const testing::TestParamInfo<DeMuxCase>& info) { return info.param.szName; });

}  // namespace
}  // namespace delivery
