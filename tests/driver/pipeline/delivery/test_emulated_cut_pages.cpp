// A page whose data stop part way through: by a read the scanner fails (a jam) or by an
// exception out of a device transfer (a stand-in that ran out of memory), in the first,
// a middle or the last of the caller's pieces of the front or of the rear, in simplex and
// in the duplex modes that send the sides in step (0), interleaved (3) and one after the
// other (6); with a block size of the caller's and without one. A page is handed over
// whole only as its side of the fed sheet: the page the failure cuts short carries the
// failure's status alone, never beside an end of page, holds only bytes the scanner sent
// of its side, and its stop reports the status. Every piece reports the lines its bytes
// hold and the page's width; the image information after a whole page describes it, and
// after a page cut short gives the lines the caller got or stays as it was (the scanner
// reported no page), never the cut page's full length.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/driver/pipeline/delivery/bounded_wait.h"
#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/driver/pipeline/delivery/pattern_page.h"

namespace delivery {
namespace {

constexpr DWORD kPixels = 400;
constexpr DWORD kLines = 720;  // a side spans several of the scanner's transfers
constexpr BYTE kBits = 24;
constexpr DWORD kLineBytes = kPixels * kBits / 8;
constexpr long kBlock = 240 * kLineBytes;  // three pieces a page
constexpr uint32_t kSalt = 4;

struct Layout {
    const char* pszName;
    WORD wMethod;
    int nDuplexMode;
};

struct Failure {
    const char* pszName;
    const char* pszFault;  // the emulator's fault
    long long llCode;      // the status the caller gets
    const char* pszLog;    // in the emulator's log of the read it failed
};

struct Place {
    const char* pszName;
    DWORD dwLine;  // within the side
};

struct CutCase {
    Layout layout;
    int nSide;  // 0 front, 1 rear
    Place place;
    Failure failure;
};

const Layout kLayouts[] = {{"simplex", 1, 0}, {"duplex_mode0", 4, 0}, {"duplex_mode3", 4, 3}, {"duplex_mode6", 4, 6}};
const Failure kFailures[] = {{"jam", "jam", -MOKU_PAPER_JAM, "/8001 "},
                             {"exception", "throw", -MOKU_ALLOCATE_MEMORY_FAILED, "cmd=A8 throw"}};
const Place kPlaces[] = {{"first_piece", 10}, {"middle_piece", kLines / 2}, {"last_piece", kLines - 5}};

std::vector<CutCase> CutCases()
{
    std::vector<CutCase> cases;
    for (const Layout& layout : kLayouts)
        for (int nSide = 0; nSide < (layout.wMethod == 4 ? 2 : 1); ++nSide)
            for (const Place& place : kPlaces)
                for (const Failure& failure : kFailures) cases.push_back({layout, nSide, place, failure});
    return cases;
}

std::string CaseName(const CutCase& c)
{
    return std::string(c.layout.pszName) + (c.nSide ? "_rear_" : "_front_") + c.place.pszName + "_" + c.failure.pszName;
}

void PrintTo(const CutCase& c, std::ostream* out) { *out << CaseName(c); }

std::string Profile(const CutCase& c)
{
    const bool blDuplex = c.layout.wMethod == 4;
    return "device serial=PVXCUT duplex_mode=" + std::to_string(c.layout.nDuplexMode) +
           "\nsheets count=1 front=pattern rear=pattern salt=" + std::to_string(kSalt) +
           (blDuplex ? " sides=duplex" : " sides=simplex") + "\nfault " + c.failure.pszFault +
           " at=read sheet=1 side=" + (c.nSide ? "rear" : "front") +
           " offset=" + std::to_string(c.place.dwLine * kLineBytes + 7) + "\n";
}

IMAGEINFORMATION_VER200 ImageInformation(CallerSession& s)
{
    IMAGEINFORMATION_VER200 info{};
    void* pRecord = nullptr;
    EXPECT_EQ(QV(QVRequestImageInfo)(kCallerId, &s.dwHandle, &pRecord), 0);
    if (pRecord) std::memcpy(&info, pRecord, sizeof info);
    QV(QVMemFree)(kCallerId, pRecord);
    return info;
}

// The lines and width each piece reports, and the image information after the page
// against what it was before: a whole page is recorded; a page cut short is recorded with
// the lines handed over, or leaves the record as it was (the scanner reported no page).
void ExpectPiecesAndInformation(CallerSession& s, const Page& page, bool blWhole,
                                const IMAGEINFORMATION_VER200& before)
{
    long lLines = 0;
    for (size_t i = 0; i < page.deliveries.size(); ++i) {
        const Delivery& d = page.deliveries[i];
        if (!d.blData) continue;
        EXPECT_EQ(d.lLines, long(d.dwSize / kLineBytes)) << "piece " << i + 1 << " of " << d.dwSize << " bytes";
        EXPECT_EQ(d.lPixels, long(kPixels)) << "piece " << i + 1;
        lLines += d.lLines;
    }
    EXPECT_EQ(lLines, long(page.bytes.size() / kLineBytes)) << "the pieces' lines are not the page's";
    const IMAGEINFORMATION_VER200 info = ImageInformation(s);
    const DWORD dwLines = blWhole ? kLines : DWORD(lLines);
    const bool blKept = info.Width == before.Width && info.Height == before.Height &&
                        info.ImageSize == before.ImageSize && info.BytesPerLine == before.BytesPerLine;
    if (!blWhole && blKept) return;
    EXPECT_EQ(info.Height, dwLines) << "the image information's lines are not those handed over";
    EXPECT_EQ(info.Width, kPixels);
    EXPECT_EQ(info.BytesPerLine, kLineBytes);
    EXPECT_EQ(info.ImageSize, dwLines * kLineBytes);
}

// Only where the scanner sends the whole front before the rear does a failure on the rear
// leave a page whole.
int WholePagesBefore(const CutCase& c) { return c.layout.nDuplexMode == 6 && c.nSide == 1 ? 1 : 0; }

void ScanCutSheet(const CutCase& c, long lBlock)
{
    SCOPED_TRACE(testing::Message() << "block " << lBlock);
    CallerSession s;
    s.messageCodes.clear();
    ASSERT_TRUE(s.Open(Profile(c)));
    emu::ClearLog();
    ASSERT_EQ(s.SetParameter(Request(c.layout.wMethod, kPixels, kLines, kBits)), 0);
    ASSERT_EQ(s.StartJob(), 0);
    const std::vector<long long> kWhole{-MOKU_END_OF_PAGE};
    int nWhole = 0;
    bool blFailureSeen = false;
    for (int nPage = 0; nPage < 2 && !blFailureSeen; ++nPage) {
        SCOPED_TRACE(testing::Message() << "page " << nPage + 1);
        Page page;
        long lStop = 0;
        const IMAGEINFORMATION_VER200 before = ImageInformation(s);
        if (s.ScanPage(lBlock, &page, &lStop) != 0) break;
        ExpectPiecesAndInformation(s, page, page.codes == kWhole, before);
        const int nSide = c.layout.wMethod == 4 ? nPage : 0;
        const std::vector<BYTE> side = ExpectedPage(kPixels, kLines, kBits, kSalt, 1, nSide);
        if (page.codes == kWhole) {
            ++nWhole;
            EXPECT_TRUE(page.bytes == side) << "a page handed over whole is not its side of the sheet";
        } else {
            EXPECT_EQ(page.codes, std::vector<long long>{c.failure.llCode});
            EXPECT_LT(page.bytes.size(), side.size());
            const size_t nSame = std::min(page.bytes.size(), side.size());
            EXPECT_TRUE(std::equal(page.bytes.begin(), page.bytes.begin() + nSame, side.begin()))
                << "the cut page holds bytes the scanner did not send";
            blFailureSeen = true;
        }
        if (lStop != 0) {
            EXPECT_EQ(lStop, c.failure.llCode);
            blFailureSeen = true;
        }
    }
    EXPECT_TRUE(blFailureSeen) << "the job did not report the failure";
    EXPECT_EQ(nWhole, WholePagesBefore(c));
    EXPECT_NE(emu::Log().find(c.failure.pszLog), std::string::npos) << "the emulator did not fail the read";
    s.StopJob();
    s.Close();
}

class CutPage : public testing::TestWithParam<CutCase> {};

TEST_P(CutPage, IsNeverHandedOverWhole)
{
    for (long lBlock : {kBlock, 0L}) {
        long lDone = 0;
        ASSERT_TRUE(ReturnsAtAll(
            [&] {
                ScanCutSheet(GetParam(), lBlock);
                return 0L;
            },
            &lDone))
            << "the job hangs, block " << lBlock;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, CutPage, testing::ValuesIn(CutCases()),
                         [](const testing::TestParamInfo<CutCase>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace delivery
