// Pages that the emulated scanner sends as JPEG, decoded by the driver for a caller that
// asked for raw lines: simplex and both duplex modes with a page boundary per side, in
// every style of the scanner's stream; areas whose window in 1/300 inch falls short of
// the caller's pixels and lines; short pages padded with the background; broken
// streams ending the page with a status; a warning placed past a side's end ending the
// page with the warning; duplex modes without per-side boundaries refused at job start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/pages/page_render.h"

namespace delivery {
namespace {

namespace pages = pelvox::pages;

constexpr long long kEOP = -MOKU_END_OF_PAGE;
constexpr DWORD kPixels = 400;
constexpr DWORD kLines = 300;

std::vector<BYTE> Rendered(DWORD dwLines, BYTE bBits, int nSheet, int nSide)
{
    pages::ContentChoice content;
    content.kind = pages::ContentKind::kGradient;
    content.salt = 4;
    pages::Geometry geometry;
    geometry.pixels = kPixels;
    geometry.lines = dwLines;
    geometry.bitsPerPixel = bBits;
    return pages::RenderPage(content, geometry, nSheet, nSide);
}

// Mean absolute difference: smooth content keeps the scanner's JPEG loss well below it,
// while a line out of place or a channel swap goes far above.
double MeanDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

class EmulatedDeviceJpeg : public testing::Test {
protected:
    void TearDown() override { session.Close(); }
    CallerSession session;
};

struct Scenario {
    const char* szName;
    const char* szDevice;
    WORD wMethod;
    BYTE bBits;
};

TEST_F(EmulatedDeviceJpeg, PagesArriveDecodedInEveryStyleAndDuplexMode)
{
    const Scenario scenarios[] = {
        {"simplex bare gray", "jpeg=bare", 1, 8},
        {"simplex header colour", "jpeg=header", 1, 24},
        {"simplex complete colour", "jpeg=jfif", 1, 24},
        {"duplex mode 6 gray", "jpeg=bare duplex_mode=6", 4, 8},
        {"duplex mode 7 colour", "jpeg=bare duplex_mode=7", 4, 24},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.szName);
        const std::string sides = s.wMethod == 4 ? "duplex" : "simplex";
        ASSERT_TRUE(session.Open(std::string("device serial=PVJ1 ") + s.szDevice + "\nsheets count=2 sides=" + sides +
                                 " front=gradient rear=gradient salt=4\n"));
        ASSERT_EQ(session.SetParameter(Request(s.wMethod, kPixels, kLines, s.bBits)), 0);
        ASSERT_EQ(session.StartJob(), 0);
        const int nPages = s.wMethod == 4 ? 4 : 2;
        for (int n = 0; n < nPages; ++n) {
            Page page;
            long lStop = 0;
            ASSERT_EQ(session.ScanPage(0, &page, &lStop), 0) << "page " << n;
            EXPECT_EQ(lStop, 0);
            const int nSheet = s.wMethod == 4 ? n / 2 + 1 : n + 1;
            const int nSide = s.wMethod == 4 ? n % 2 : 0;
            EXPECT_LT(MeanDifference(page.bytes, Rendered(kLines, s.bBits, nSheet, nSide)), 3.0) << "page " << n;
            EXPECT_EQ(page.codes, std::vector<long long>{kEOP}) << "page " << n;
        }
        EXPECT_EQ(session.StopJob(), 0);
        session.Close();
    }
}

// The caller's area at 200 dpi as the backend gives it: the window in whole 1/300 inch,
// rounded down, so an odd count of pixels or lines lies partly beyond it.
SCANPARAMETER_VER200 AreaAt200Dpi(DWORD dwPixels, DWORD dwLines, BYTE bBits)
{
    SCANPARAMETER_VER200 p = Request(1, dwPixels, dwLines, bBits);
    p.XRes = p.YRes = 200;
    p.Width = dwPixels * 300 / 200;
    p.Length = dwLines * 300 / 200;
    return p;
}

// Every sample of a page of the flat sheet, the last column's and line's too, is the
// sheet's level (the scanner's JPEG of a flat sheet loses next to nothing).
void ExpectFlatPage(const Page& page, DWORD dwPixels, DWORD dwLines, BYTE bBits, int nLevel)
{
    const DWORD dwBytesPerLine = dwPixels * bBits / 8;
    ASSERT_EQ(page.bytes.size(), size_t{dwBytesPerLine} * dwLines);
    for (size_t i = 0; i < page.bytes.size(); ++i)
        ASSERT_NEAR(page.bytes[i], nLevel, 2) << "line " << i / dwBytesPerLine << ", byte " << i % dwBytesPerLine;
    EXPECT_EQ(page.codes, std::vector<long long>{kEOP});
}

struct AreaCase {
    const char* szName;
    const char* szDevice;
    DWORD dwPixels, dwLines;
    BYTE bBits;
};

// Areas whose window falls short of the caller's pixels or lines, down to a single line
// or column: the page is the sheet to its last sample.
TEST_F(EmulatedDeviceJpeg, AreaAt200DpiIsTheSheetToItsLastSample)
{
    const AreaCase cases[] = {
        {"odd size gray", "jpeg=jfif", 393, 301, 8},
        {"odd size colour", "jpeg=bare", 393, 301, 24},
        {"one line", "jpeg=jfif", 393, 1, 8},
        {"one column", "jpeg=header", 1, 301, 24},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.szName);
        ASSERT_TRUE(session.Open(std::string("device serial=PVJ5 ") + c.szDevice +
                                 "\nsheets count=1 sides=simplex front=flat:90\n"));
        ASSERT_EQ(session.SetParameter(AreaAt200Dpi(c.dwPixels, c.dwLines, c.bBits)), 0);
        ASSERT_EQ(session.StartJob(), 0);
        Page page;
        long lStop = 0;
        ASSERT_EQ(session.ScanPage(0, &page, &lStop), 0);
        EXPECT_EQ(lStop, 0);
        ExpectFlatPage(page, c.dwPixels, c.dwLines, c.bBits, 90);
        EXPECT_EQ(session.StopJob(), 0);
        session.Close();
    }
}

// A sheet shorter than the request: the scanned lines, then whole lines of one
// background value up to the requested length.
TEST_F(EmulatedDeviceJpeg, ShortPageIsPaddedToTheRequestedLength)
{
    ASSERT_TRUE(session.Open("device serial=PVJ2 jpeg=bare\nsheets count=1 sides=simplex front=gradient salt=4 "
                             "length=200\n"));
    ASSERT_EQ(session.SetParameter(Request(1, kPixels, kLines, 8)), 0);
    ASSERT_EQ(session.StartJob(), 0);
    Page page;
    long lStop = 0;
    ASSERT_EQ(session.ScanPage(0, &page, &lStop), 0);
    ASSERT_EQ(page.bytes.size(), kPixels * kLines);
    const std::vector<BYTE> scanned(page.bytes.begin(), page.bytes.begin() + kPixels * 200);
    EXPECT_LT(MeanDifference(scanned, Rendered(200, 8, 1, 0)), 3.0);
    const std::vector<BYTE> padding(page.bytes.begin() + kPixels * 200, page.bytes.end());
    EXPECT_EQ(padding, std::vector<BYTE>(padding.size(), padding.front()));
    EXPECT_EQ(page.codes, std::vector<long long>{kEOP});
    session.StopJob();
}

// Broken streams and page facts end the page with a status, never a crash.
TEST_F(EmulatedDeviceJpeg, BrokenDevicePageEndsWithAnErrorStatus)
{
    for (const char* szFault : {"jpeg_corrupt", "jpeg_truncate", "jpeg_bpl0"}) {
        SCOPED_TRACE(szFault);
        ASSERT_TRUE(session.Open(std::string("device serial=PVJ3 jpeg=bare\nsheets count=1 sides=simplex "
                                             "front=gradient salt=4\nfault ") +
                                 szFault + " sheet=1\n"));
        ASSERT_EQ(session.SetParameter(Request(1, kPixels, kLines, 8)), 0);
        ASSERT_EQ(session.StartJob(), 0);
        Page page;
        long lStop = 0;
        ASSERT_EQ(session.ScanPage(0, &page, &lStop), 0);
        EXPECT_TRUE(page.blEnded);
        EXPECT_NE(std::find(page.codes.begin(), page.codes.end(), -MOKU_UNKNOW_ERROR), page.codes.end());
        session.StopJob();
        session.Close();
    }
}

// A multifeed or skew warning placed past the end of a side of a few kilobytes, shorter
// than one read: the page still ends, and a request that stops on the warning stops. The
// multifeed ends its page (end of page with multifeed); the skew, which no read of whole
// data can carry there, comes with the sheet's release, after the sheet's pages.
TEST_F(EmulatedDeviceJpeg, WarningPastASidesEndEndsThePage)
{
    const struct {
        const char* szFault;
        DWORD dwExtParam0;  // stop on the warning
        long long llWarning;
        std::vector<std::vector<long long>> codes;
    } cases[] = {{"multifeed", 0x20, -MOKU_MULTI_FEED, {{kEOP}, {kEOP}, {-MOKU_MULTI_FEED}}},
                 {"skew", 0, -MOKU_SKEW_ERROR, {{kEOP}, {kEOP}, {kEOP}, {kEOP}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szFault);
        ASSERT_TRUE(session.Open(std::string("device serial=PVJ5 jpeg=jfif\nsheets count=2 sides=duplex "
                                             "front=gradient rear=gradient salt=4\nfault ") +
                                 c.szFault + " sheet=2 offset=5000\n"));
        session.messageCodes.clear();
        SCANPARAMETER_VER200 request = Request(4, kPixels, kLines, 8);
        request.ExtParam0 = c.dwExtParam0;
        ASSERT_EQ(session.SetParameter(request), 0);
        ASSERT_EQ(session.StartJob(), 0);
        std::vector<std::vector<long long>> codes;
        long lStop = 0;
        while (lStop == 0 && codes.size() < 4) {
            Page page;
            if (session.ScanPage(0, &page, &lStop) != 0) break;
            EXPECT_TRUE(page.blEnded) << "page " << codes.size() + 1;
            codes.push_back(page.codes);
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(lStop, c.llWarning);
        session.StopJob();
        session.Close();
    }
}

TEST_F(EmulatedDeviceJpeg, DuplexModesWithoutPerSideBoundariesAreRefused)
{
    for (int nMode : {0, 1, 2, 3}) {
        SCOPED_TRACE(nMode);
        ASSERT_TRUE(session.Open("device serial=PVJ4 jpeg=bare duplex_mode=" + std::to_string(nMode) +
                                 "\nsheets count=1 sides=duplex front=gradient rear=gradient\n"));
        ASSERT_EQ(session.SetParameter(Request(4, kPixels, kLines, 8)), 0);
        ASSERT_EQ(session.StartJob(), 0);
        Page page;
        long lStop = 0;
        EXPECT_EQ(session.ScanPage(0, &page, &lStop), -MOKU_PARAMETER_CHECK_ERROR);
        session.StopJob();
        session.Close();
    }
}

}  // namespace
}  // namespace delivery
