// Every duplex transfer mode through the whole driver against the emulated scanner, with
// the marks a scanner raises while it reads: pieces (an end-of-file mark every N lines), a
// warning on the front or on the rear, and the end of a short sheet. Every page is the fed
// sheet sample for sample, padded white below it, and the warning reaches its sheet's
// pages once.
#include <string>

#include "tests/driver/pipeline/delivery/bounded_wait.h"
#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/driver/pipeline/delivery/pattern_page.h"

namespace delivery {
namespace {

constexpr DWORD kPixels = 400;  // gray: a line is 400 bytes
// Off the device's boundary of 16 pixels (inquiry 71): the device scans 400 and the
// image-process thread cuts each side back.
constexpr DWORD kCutPixels = 397;
constexpr DWORD kLines = 600;
constexpr DWORD kSheetLines = 500;  // short: every side ends with its end-of-page mark
constexpr BYTE kWhite = 255;        // the emulated feeder's background
// Pieces longer than one transfer, so that some reads are all data: a warning rides only
// on such a read (or, a multifeed, on the end of page).
constexpr DWORD kPieceLines = 240;
constexpr int kSheets = 2;
constexpr uint32_t kSalt = 3;
constexpr DWORD kExtSkewReported = 0x40;

struct Warning {
    const char* pszFault;
    long long llCode;
};
const Warning kWarnings[] = {{"multifeed", -MOKU_MULTI_FEED}, {"skew", -MOKU_SKEW_ERROR}};

// Where the warning lies within its side: inside a piece, on the first byte of the last
// piece, and at the side's very end.
const DWORD kPlaces[] = {300 * kPixels + 123, 2 * kPieceLines * kPixels, kSheetLines * kPixels};

struct MarksCase {
    int nMode;
    DWORD dwPieceLines;     // 0: no pieces
    const Warning* pWarning;  // null: none
    const char* pszSide;
    DWORD dwOffset;
    DWORD dwPixels = kPixels;
    DWORD dwFrontLines = kSheetLines;  // kLines: the side fills the page, with no end mark of its own
    DWORD dwRearLines = kSheetLines;
};

std::string Profile(const MarksCase& c)
{
    // The emulator's sheet lengths are in 1/300 inch, the request's resolution.
    std::string profile = "device serial=PVXM duplex_mode=" + std::to_string(c.nMode) + "\ninquiry 71=16\nsheets count=" +
                          std::to_string(kSheets) + " sides=duplex front=pattern rear=pattern salt=" +
                          std::to_string(kSalt) + " length=" + std::to_string(c.dwFrontLines) +
                          " rear_length=" + std::to_string(c.dwRearLines);
    if (c.dwPieceLines) profile += " eof_lines=" + std::to_string(c.dwPieceLines);
    profile += "\n";
    if (c.pWarning)
        profile += std::string("fault ") + c.pWarning->pszFault + " sheet=2 side=" + c.pszSide +
                   " offset=" + std::to_string(c.dwOffset) + "\n";
    return profile;
}

// Where a page parts from its side of the fed sheet, padded white below the sheet; empty
// when it is the same.
std::string PageDifference(const std::vector<BYTE>& page, DWORD dwPixels, DWORD dwSheetLines, int nSheet, int nSide)
{
    if (page.size() != size_t{dwPixels} * kLines) return "size " + std::to_string(page.size());
    const std::vector<BYTE> fed = ExpectedPage(dwPixels, dwSheetLines, 8, kSalt, nSheet, nSide);
    for (size_t i = 0; i < page.size(); ++i) {
        const BYTE want = i < fed.size() ? fed[i] : kWhite;
        if (page[i] != want)
            return "line " + std::to_string(i / dwPixels) + " of " + std::to_string(dwSheetLines) + ", pixel " +
                   std::to_string(i % dwPixels) + ": " + std::to_string(page[i]) + " for " + std::to_string(want);
    }
    return "";
}

// One job of two duplex sheets: four pages, each joined from its pieces.
void ScanSheets(const MarksCase& c)
{
    CallerSession s;
    ASSERT_TRUE(s.Open(Profile(c)));
    SCANPARAMETER_VER200 request = Request(4, c.dwPixels, kLines, 8);
    request.CtrlMode |= 0x1;  // page by page
    request.ExtParam0 = kExtSkewReported;
    ASSERT_EQ(s.SetParameter(request), 0);
    ASSERT_EQ(s.StartJob(), 0);
    std::vector<long long> warnings[kSheets];
    for (int nPage = 0; nPage < 2 * kSheets; ++nPage) {
        SCOPED_TRACE(testing::Message() << "page " << nPage + 1);
        Page page;
        long lStop = 0;
        ASSERT_EQ(s.ScanWholePage(0, &page, &lStop), 0);
        ASSERT_EQ(lStop, 0);
        ASSERT_FALSE(page.codes.empty());
        EXPECT_EQ(page.codes.back(), -MOKU_END_OF_PAGE);
        const int nSide = nPage % 2;
        EXPECT_EQ(PageDifference(page.bytes, c.dwPixels, nSide ? c.dwRearLines : c.dwFrontLines, nPage / 2 + 1, nSide),
                  "");
        for (long long llCode : page.codes)
            if (llCode != -MOKU_END_OF_PAGE && llCode != QV_STATUS_END_OF_FILE) warnings[nPage / 2].push_back(llCode);
    }
    EXPECT_TRUE(warnings[0].empty());
    EXPECT_EQ(warnings[1], c.pWarning ? std::vector<long long>{c.pWarning->llCode} : std::vector<long long>{});
    EXPECT_EQ(s.StopJob(), 0);
    s.Close();
}

// Every job within a bound: a driver that hangs fails the case, and no later case runs
// on it.
void ScanEveryCase(const std::vector<MarksCase>& cases)
{
    for (const MarksCase& c : cases) {
        long lDone = 0;
        ASSERT_TRUE(ReturnsAtAll(
            [c] {
                SCOPED_TRACE(testing::Message() << "width " << c.dwPixels << ", " << Profile(c));
                ScanSheets(c);
                return 0L;
            },
            &lDone))
            << "the job hangs: " << Profile(c);
    }
}

// One entry for each duplex mode, so that the modes run side by side.
class EmulatedDuplexMarks : public testing::TestWithParam<int> {};

TEST_P(EmulatedDuplexMarks, EveryModeGivesWholePagesWithPiecesAndWarnings)
{
    const int nMode = GetParam();
    // A scanner of the side-switching modes sends no pieces (its profile is refused).
    const bool blPieces = nMode != 6 && nMode != 7;
    std::vector<MarksCase> cases;
    for (DWORD dwPieceLines : {0u, kPieceLines}) {
        if (dwPieceLines && !blPieces) continue;
        cases.push_back({nMode, dwPieceLines, nullptr, "", 0});
        for (const Warning& w : kWarnings)
            for (const char* pszSide : {"front", "rear"})
                for (DWORD dwOffset : kPlaces) cases.push_back({nMode, dwPieceLines, &w, pszSide, dwOffset});
    }
    ScanEveryCase(cases);
}

// Sheets shorter than the page on either side or on both, of one length or, where the
// scanner sends the sides apart, of two (modes 4 and 5 send no rear longer than its front,
// modes 6 and 7 end each side by its own mark); with the sides as the scanner sends them
// and cut back by the image-process thread.
TEST_P(EmulatedDuplexMarks, EveryModePadsShortSidesWhite)
{
    const int nMode = GetParam();
    struct Lengths {
        DWORD dwFront;
        DWORD dwRear;
    };
    const Lengths kOneLength[] = {{kSheetLines, kSheetLines}, {250, 250}};
    const Lengths kShorterRear[] = {{kSheetLines, 250}, {kLines, kSheetLines}};
    const Lengths kLongerRear[] = {{250, kSheetLines}, {kSheetLines, kLines}};
    std::vector<Lengths> lengths(std::begin(kOneLength), std::end(kOneLength));
    if (nMode >= 4) lengths.insert(lengths.end(), std::begin(kShorterRear), std::end(kShorterRear));
    if (nMode >= 6) lengths.insert(lengths.end(), std::begin(kLongerRear), std::end(kLongerRear));
    std::vector<MarksCase> cases;
    for (DWORD dwPixels : {kPixels, kCutPixels})
        for (const Lengths& l : lengths) {
            MarksCase c{nMode, 0, nullptr, "", 0};
            c.dwPixels = dwPixels;
            c.dwFrontLines = l.dwFront;
            c.dwRearLines = l.dwRear;
            cases.push_back(c);
        }
    ScanEveryCase(cases);
}

INSTANTIATE_TEST_SUITE_P(Modes, EmulatedDuplexMarks, testing::Range(0, 8),
                         [](const testing::TestParamInfo<int>& info) { return "mode" + std::to_string(info.param); });

}  // namespace
}  // namespace delivery
