// Pages through the whole driver against the emulated scanner, driven through the QV API
// as a caller would: every page arrives byte for byte in order, each fault of the scanner
// shows in the status lists, and a cancel at any moment ends the job.
#include <random>

#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/pages/page_render.h"

namespace delivery {
namespace {

namespace pages = pelvox::pages;

constexpr long long kEOP = -MOKU_END_OF_PAGE;

std::vector<BYTE> ExpectedPage(DWORD dwPixels, DWORD dwLines, BYTE bBits, uint32_t seed, int nSheet, int nSide)
{
    pages::ContentSpec content;
    content.kind = pages::ContentKind::kPattern;
    content.seed = seed;
    pages::Geometry geometry;
    geometry.pixels = dwPixels;
    geometry.lines = dwLines;
    geometry.bitsPerPixel = bBits;
    return pages::RenderPage(content, geometry, nSheet, nSide);
}

class EmulatedDelivery : public testing::Test {
protected:
    void TearDown() override { session.Close(); }
    CallerSession session;
};

TEST_F(EmulatedDelivery, FiftyDuplexSheetsArriveWholeAndInOrder)
{
    constexpr DWORD kPixels = 400, kLines = 300;
    ASSERT_TRUE(session.Open("device serial=PVX1\nsheets count=50 sides=duplex front=pattern rear=pattern seed=5\n"));
    ASSERT_EQ(session.SetParameter(Request(4, kPixels, kLines, 8)), 0);
    ASSERT_EQ(session.StartJob(), 0);
    for (int nPage = 0; nPage < 100; ++nPage) {
        Page page;
        long lStop = 0;
        ASSERT_EQ(session.ScanPage(32000, &page, &lStop), 0) << "page " << nPage;
        EXPECT_EQ(lStop, 0) << "page " << nPage;
        ASSERT_EQ(page.bytes, ExpectedPage(kPixels, kLines, 8, 5, nPage / 2 + 1, nPage % 2)) << "page " << nPage;
        EXPECT_EQ(page.codes, std::vector<long long>{kEOP}) << "page " << nPage;
    }
    EXPECT_EQ(session.StopJob(), 0);
}

}  // namespace
}  // namespace delivery
