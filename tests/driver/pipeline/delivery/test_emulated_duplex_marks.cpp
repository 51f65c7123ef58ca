// Every duplex transfer mode through the whole driver against the emulated scanner, with
// the marks a scanner raises while it reads: pieces (an end-of-file mark every N lines), a
// warning on the front or on the rear, and the end of a short sheet. Every page is the fed
// sheet sample for sample, and the warning reaches its sheet's pages once.
#include <string>

#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/driver/pipeline/delivery/pattern_page.h"

namespace delivery {
namespace {

constexpr DWORD kPixels = 400;  // gray: a line is 400 bytes
constexpr DWORD kLines = 600;
constexpr DWORD kSheetLines = 500;  // short: every side ends with its end-of-page mark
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
};

std::string Profile(const MarksCase& c)
{
    std::string profile = "device serial=PVXM duplex_mode=" + std::to_string(c.nMode) + "\nsheets count=" +
                          std::to_string(kSheets) + " sides=duplex front=pattern rear=pattern salt=" +
                          std::to_string(kSalt) + " length=" + std::to_string(kSheetLines);
    if (c.dwPieceLines) profile += " eof_lines=" + std::to_string(c.dwPieceLines);
    profile += "\n";
    if (c.pWarning)
        profile += std::string("fault ") + c.pWarning->pszFault + " sheet=2 side=" + c.pszSide +
                   " offset=" + std::to_string(c.dwOffset) + "\n";
    return profile;
}

// One job of two duplex sheets: four pages, each joined from its pieces.
void ScanSheets(const MarksCase& c)
{
    CallerSession s;
    ASSERT_TRUE(s.Open(Profile(c)));
    SCANPARAMETER_VER200 request = Request(4, kPixels, kLines, 8);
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
        const std::vector<BYTE> fed = ExpectedPage(kPixels, kSheetLines, 8, kSalt, nPage / 2 + 1, nPage % 2);
        ASSERT_EQ(page.bytes.size(), kPixels * kLines);
        size_t nSame = 0;
        while (nSame < fed.size() && page.bytes[nSame] == fed[nSame]) ++nSame;
        EXPECT_EQ(nSame, fed.size()) << "differs from line " << nSame / kPixels;
        for (long long llCode : page.codes)
            if (llCode != -MOKU_END_OF_PAGE && llCode != QV_STATUS_END_OF_FILE) warnings[nPage / 2].push_back(llCode);
    }
    EXPECT_TRUE(warnings[0].empty());
    EXPECT_EQ(warnings[1], c.pWarning ? std::vector<long long>{c.pWarning->llCode} : std::vector<long long>{});
    EXPECT_EQ(s.StopJob(), 0);
    s.Close();
}

TEST(EmulatedDuplexMarks, EveryModeGivesWholePagesWithPiecesAndWarnings)
{
    std::vector<MarksCase> cases;
    for (int nMode = 0; nMode <= 7; ++nMode) {
        // A scanner of the side-switching modes sends no pieces (its profile is refused).
        const bool blPieces = nMode != 6 && nMode != 7;
        for (DWORD dwPieceLines : {0u, kPieceLines}) {
            if (dwPieceLines && !blPieces) continue;
            cases.push_back({nMode, dwPieceLines, nullptr, "", 0});
            for (const Warning& w : kWarnings)
                for (const char* pszSide : {"front", "rear"})
                    for (DWORD dwOffset : kPlaces) cases.push_back({nMode, dwPieceLines, &w, pszSide, dwOffset});
        }
    }
    for (const MarksCase& c : cases) {
        SCOPED_TRACE(Profile(c));
        ScanSheets(c);
    }
}

}  // namespace
}  // namespace delivery
