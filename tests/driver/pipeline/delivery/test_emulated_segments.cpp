// Sheets the scanner sends in segments, each ended by an end-of-file mark: the caller
// joins the segments of every side, page by page as the backend asks for them, and each
// page is the fed sheet sample for sample, however the segments fall.
#include <algorithm>
#include <iterator>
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

// One entry for each segment length, so that the cases run side by side.
class EmulatedSegments : public testing::TestWithParam<SegmentCase> {};

TEST_P(EmulatedSegments, EverySegmentOfEverySideReachesItsPage)
{
    const SegmentCase& c = GetParam();
    for (const bool blDuplex : {false, true}) {
        for (const WORD wRes : {200, 300, 600}) {
            for (const BYTE bBits : {8, 24}) {
                SCOPED_TRACE(testing::Message() << (blDuplex ? "duplex " : "simplex ") << wRes << " dpi "
                                                << int(bBits) << " bits");
                ScanInSegments(c, blDuplex, wRes, bBits);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, EmulatedSegments, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SegmentCase>& info) {
                             return "eof_lines_" + std::to_string(info.param.dwSegmentLines) + "_of_" +
                                    std::to_string(info.param.dwLines);
                         });

// Pages that the image-process thread scales from the resolution the scanner scans (200,
// 300 or 600 dpi): in every transfer style that sends pieces, each page sent in pieces is
// the page sent whole, byte for byte, and holds the lines the scanner sent, scaled and
// floored, with white below. A chain that started again at a piece would floor each piece
// on its own and restart the line grid there, losing and shifting lines.
struct ScaledCase {
    int nMode;  // the duplex transfer mode; -1 simplex
    WORD wRes;
    BYTE bBits;
    bool blShort;  // a sheet shorter than the area, ended by its end of page
};

constexpr DWORD kAreaLength = 240;   // 1/300 inch: 160, 240 and 480 lines at the scanner's resolutions
constexpr DWORD kShortLength = 180;  // 120, 180 and 360 lines
constexpr DWORD kScaledPixels = 64;
const WORD kScaledResolutions[] = {75, 100, 150, 173, 250, 301, 450};
// Single lines, the lengths of the reported cases, and pieces that divide every page.
const DWORD kPieceLines[] = {1, 37, 59, 100, 40};

WORD ScannedResolution(WORD wRes)
{
    return wRes <= 200 ? 200 : wRes <= 300 ? 300 : 600;
}

SCANPARAMETER_VER200 ScaledRequest(const ScaledCase& c)
{
    SCANPARAMETER_VER200 p = Request(c.nMode >= 0 ? 4 : 1, kScaledPixels, kAreaLength * c.wRes / 300, c.bBits);
    p.XRes = p.YRes = c.wRes;
    p.Width = kScaledPixels * p.BaseRes / c.wRes;
    p.Length = kAreaLength;
    p.CtrlMode |= kCtrlPageByPage;
    if (c.bBits == 1) p.ScanMode = 0;
    return p;
}

std::string ScaledProfile(const ScaledCase& c, DWORD dwPieceLines)
{
    std::string profile = "device serial=PVXS";
    if (c.nMode >= 0) profile += " duplex_mode=" + std::to_string(c.nMode);
    profile += "\nsheets count=" + std::to_string(kSheets) + " sides=" + (c.nMode >= 0 ? "duplex" : "simplex") +
               " front=pattern rear=pattern salt=" + std::to_string(kSalt);
    if (c.blShort) profile += " length=" + std::to_string(kShortLength);
    if (dwPieceLines) profile += " eof_lines=" + std::to_string(dwPieceLines);
    return profile + "\n";
}

// Every page of a job, each joined from its pieces.
std::vector<std::vector<BYTE>> ScaledPages(const ScaledCase& c, DWORD dwPieceLines)
{
    const SCANPARAMETER_VER200 request = ScaledRequest(c);
    std::vector<std::vector<BYTE>> pages;
    CallerSession s;
    if (!s.Open(ScaledProfile(c, dwPieceLines))) {
        ADD_FAILURE() << "the emulated scanner does not open";
        return pages;
    }
    EXPECT_EQ(s.SetParameter(request), 0);
    EXPECT_EQ(s.StartJob(), 0);
    for (int nPage = 0; nPage < kSheets * (c.nMode >= 0 ? 2 : 1); ++nPage) {
        Page page;
        long lStop = 0;
        EXPECT_EQ(s.ScanWholePage(0, &page, &lStop), 0);
        EXPECT_EQ(lStop, 0);
        pages.push_back(page.bytes);
    }
    EXPECT_EQ(s.StopJob(), 0);
    s.Close();
    return pages;
}

// Where a page parts from the rule: ⌊S × L / A⌋ lines of the sheet (S its lines at the
// scanner's resolution, A and L the area's there and here), then white; empty when it
// keeps it.
std::string LineRuleDifference(const ScaledCase& c, const std::vector<BYTE>& page)
{
    const SCANPARAMETER_VER200 request = ScaledRequest(c);
    const DWORD dwScanned = ScannedResolution(c.wRes);
    const DWORD dwArea = kAreaLength * dwScanned / 300;
    const DWORD dwSheet = (c.blShort ? kShortLength : kAreaLength) * dwScanned / 300;
    const DWORD dwLines = dwSheet * request.LineNum / dwArea;
    const DWORD dwLine = request.BytesPerLine;
    if (page.size() != size_t{dwLine} * request.LineNum) return "size " + std::to_string(page.size());
    const BYTE bWhite = c.bBits == 1 ? 0x00 : 0xFF;
    auto white = [&](DWORD dwAt) {
        return std::all_of(page.begin() + size_t{dwAt} * dwLine, page.begin() + size_t{dwAt + 1} * dwLine,
                           [&](BYTE b) { return b == bWhite; });
    };
    if (white(dwLines - 1)) return "line " + std::to_string(dwLines - 1) + " of the sheet is white";
    for (DWORD dwAt = dwLines; dwAt < request.LineNum; ++dwAt)
        if (!white(dwAt)) return "line " + std::to_string(dwAt) + " below the sheet's " + std::to_string(dwLines) + " is not white";
    return "";
}

// Every transfer style with gray and colour pages (Lineart is thresholded from gray by the
// backend), the resolutions taken in turn so that each depth meets each of them; full and
// short sheets alternating, so that each style and depth has both.
std::vector<ScaledCase> ScaledCases()
{
    std::vector<ScaledCase> cases;
    const BYTE kBits[] = {8, 24};
    for (int nMode = -1; nMode <= 5; ++nMode)
        for (size_t nDepth = 0; nDepth < std::size(kBits); ++nDepth) {
            const size_t nStyle = static_cast<size_t>(nMode + 1);
            const size_t nCase = std::size(kBits) * nStyle + nDepth;
            // Mode 2 keeps to full sheets: the rest of the transfer that ends a short
            // sheet starts the next one, where none of its end-of-file marks can lie, and
            // the emulator fails a read that would have to carry one.
            const bool blShort = nMode != 2 && (nStyle + nDepth) % 2 == 1;
            cases.push_back({nMode, kScaledResolutions[nCase % std::size(kScaledResolutions)], kBits[nDepth], blShort});
        }
    // Black-and-white pages, which the driver scales nearest-neighbour.
    for (const bool blShort : {false, true})
        cases.push_back({-1, WORD(blShort ? 301 : 173), 1, blShort});
    return cases;
}

std::string ScaledCaseName(const ScaledCase& c)
{
    return (c.nMode < 0 ? std::string("simplex") : "duplex_mode" + std::to_string(c.nMode)) + "_" +
           std::to_string(c.wRes) + "dpi_" + std::to_string(c.bBits) + "bits" + (c.blShort ? "_short" : "_full");
}

// One entry for each case, so that the cases run side by side.
class ScaledSegments : public testing::TestWithParam<ScaledCase> {};

TEST_P(ScaledSegments, ScaledPageInSegmentsIsThePageSentWhole)
{
    const ScaledCase& c = GetParam();
    const std::vector<std::vector<BYTE>> whole = ScaledPages(c, 0);
    for (size_t nPage = 0; nPage < whole.size(); ++nPage)
        EXPECT_EQ(LineRuleDifference(c, whole[nPage]), "") << "page " << nPage;
    for (const DWORD dwPieceLines : kPieceLines) {
        const std::vector<std::vector<BYTE>> pieced = ScaledPages(c, dwPieceLines);
        ASSERT_EQ(pieced.size(), whole.size());
        for (size_t nPage = 0; nPage < whole.size(); ++nPage) {
            const std::vector<BYTE>& a = whole[nPage];
            const std::vector<BYTE>& b = pieced[nPage];
            const size_t nSame = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
            EXPECT_TRUE(a == b) << "eof_lines " << dwPieceLines << ", page " << nPage << ": differs from line "
                                << nSame / ScaledRequest(c).BytesPerLine;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaledSegments, testing::ValuesIn(ScaledCases()),
                         [](const testing::TestParamInfo<ScaledCase>& info) { return ScaledCaseName(info.param); });

}  // namespace
}  // namespace delivery
