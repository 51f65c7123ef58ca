// Sheets the scanner sends in segments, each ended by an end-of-file mark: the caller
// joins the segments of every side, page by page as the backend asks for them, and each
// page is the fed sheet sample for sample, however the segments fall.
#include <string>

#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/driver/pipeline/delivery/pattern_page.h"

namespace delivery {
namespace {

constexpr WORD kCtrlPageByPage = 0x1;
constexpr DWORD kExtLongPaper = 0x400;
constexpr DWORD kPixels = 48;
constexpr int kSheets = 2;
constexpr uint32_t kSalt = 5;

struct SegmentCase {
    DWORD dwSegmentLines;  // eof_lines
    DWORD dwLines;       // the side's length
};

// Small segments on short sides (every segment is a stop and a start), the lengths of the
// reported cases, segments about a side's length, and long paper.
const SegmentCase kCases[] = {{1, 20},    {7, 60},    {300, 788}, {465, 1000}, {499, 500},
                            {500, 500}, {501, 500}, {2959, 8000}};

SCANPARAMETER_VER200 SegmentedRequest(WORD wMethod, WORD wRes, DWORD dwLines, BYTE bBits)
{
    SCANPARAMETER_VER200 p = Request(wMethod, kPixels, dwLines, bBits);
    p.XRes = p.YRes = wRes;
    p.Width = kPixels * p.BaseRes / wRes;
    p.Length = dwLines * p.BaseRes / wRes;
    p.CtrlMode |= kCtrlPageByPage;
    if (dwLines > 4000) p.ExtParam0 |= kExtLongPaper;
    return p;
}

// Every side of the job, joined from its segments, against the fed sheets.
void ScanInSegments(const SegmentCase& c, bool blDuplex, WORD wRes, BYTE bBits)
{
    CallerSession s;
    ASSERT_TRUE(s.Open("device serial=PVX1\nsheets count=" + std::to_string(kSheets) + " sides=" +
                       (blDuplex ? "duplex" : "simplex") + " front=pattern rear=pattern salt=" + std::to_string(kSalt) +
                       " eof_lines=" + std::to_string(c.dwSegmentLines) + "\n"));
    ASSERT_EQ(s.SetParameter(SegmentedRequest(blDuplex ? 4 : 1, wRes, c.dwLines, bBits)), 0);
    ASSERT_EQ(s.StartJob(), 0);
    const int nSides = blDuplex ? 2 : 1;
    for (int nPage = 0; nPage < kSheets * nSides; ++nPage) {
        Page page;
        long lStop = 0;
        ASSERT_EQ(s.ScanWholePage(0, &page, &lStop), 0) << "page " << nPage;
        ASSERT_EQ(lStop, 0) << "page " << nPage;
        EXPECT_EQ(page.codes.back(), -MOKU_END_OF_PAGE) << "page " << nPage;
        const std::vector<BYTE> fed = ExpectedPage(kPixels, c.dwLines, bBits, kSalt, nPage / nSides + 1, nPage % nSides);
        ASSERT_EQ(page.bytes.size(), fed.size()) << "page " << nPage;
        size_t nSame = 0;
        while (nSame < fed.size() && page.bytes[nSame] == fed[nSame]) ++nSame;
        EXPECT_EQ(nSame, fed.size()) << "page " << nPage << " differs from line " << nSame / (kPixels * bBits / 8);
    }
    EXPECT_EQ(s.StopJob(), 0);
    s.Close();
}

TEST(EmulatedSegments, EverySegmentOfEverySideReachesItsPage)
{
    for (const SegmentCase& c : kCases) {
        for (const bool blDuplex : {false, true}) {
            for (const WORD wRes : {200, 300, 600}) {
                for (const BYTE bBits : {8, 24}) {
                    SCOPED_TRACE(testing::Message() << "eof_lines " << c.dwSegmentLines << " lines " << c.dwLines
                                                    << (blDuplex ? " duplex " : " simplex ") << wRes << " dpi "
                                                    << int(bBits) << " bits");
                    ScanInSegments(c, blDuplex, wRes, bBits);
                }
            }
        }
    }
}

}  // namespace
}  // namespace delivery
