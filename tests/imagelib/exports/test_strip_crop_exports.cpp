// DeskewCropCont and GetDeskewCropContImage on the plain engine: a turned sheet cut out
// straight, the sides and reloads of a duplex batch, the output layouts of a 32-bit
// source, refused calls, the orientation hook, and failures injected into the engine's
// allocations, each leaving the engine free and as the call found it.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/orientation/orientation_entry.h"
#include "imagelib/exports/strip_crop_request.h"
#include "veltro/doc_info.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/lifecycle_exports.h"
#include "tests/imagelib/exports/crop_export_fixture.h"

namespace {

// Exercises the two-step strip crop: DeskewCropCont analyses a page and announces its line count,
// then GetDeskewCropContImage reads the cropped image out. Run performs both steps for one page
// and collects the outcome in a Side. The engine holds the analysed side, its settings and some
// rows of the page between calls, so results can depend on what ran earlier. The tests therefore
// put refused calls, failed allocations, other pages or a library restart between steps, and
// compare the outcome with an undisturbed run or with the engine's own records.
struct Side {
    int64_t msg = 0, status = 0, lines = -1;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> image;  // width x height of the output's layout
};

class StripCropExports : public CropExportTest {
protected:
    // One side analysed and read in one strip; bytes is the output's bytes per pixel.
    Side Run(const std::vector<uint8_t>& page, NIDATA& ni, int outBytes, DocInfo* info = nullptr)
    {
        Side s;
        s.msg = DeskewCropCont(page.data(), nullptr, &ni, info, &s.status, &s.lines);
        // A failed analysis returns at once with its own message and status, leaving the image
        // empty; there is no side to read.
        if (s.msg != 0) return s;
        void* out = nullptr;
        // The same record serves both steps, and the line count from the analysis is passed on
        // unchanged. From here msg and status are those of the read.
        s.msg = GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &s.status, s.lines);
        s.width = ni.OutImage.ImageWidth;
        s.height = ni.OutImage.ImageHeight;
        // The copy takes the rows as tightly packed: 400 x 600 pixels at 3 bytes would be 720000
        // bytes. The library's block is freed afterwards, so a Side owns its pixels and can
        // outlive later calls.
        if (s.msg == 0 && out)
            s.image.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size_t(s.width) * s.height * outBytes);
        FreeMemory(out);
        return s;
    }
};

TEST_F(StripCropExports, ATurnedSheetComesOutStraightAndCropped)
{
    const TurnedSheet sheet(3.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 1);
    NIDATA ni = SheetRecord(kModeGray, 1);
    DocInfo info{-1, -1};
    const Side s = Run(page, ni, 1, &info);
    ASSERT_EQ(s.msg, 0);
    EXPECT_EQ(s.status, 0);
    // Only the size of the angle is checked, not its sign.
    EXPECT_NEAR(std::fabs(info.SkewedAngle), 3.0, 0.3);
    EXPECT_EQ(info.BadPixelsCount, 0);
    // The sheet measures 4 x 6 inches and may be off by 0.06 inch; at 200 dots per inch that would
    // be 800 pixels give or take 12.
    EXPECT_NEAR(double(s.width), 4.0 * kDpi, 0.06 * kDpi);
    EXPECT_NEAR(double(s.height), 6.0 * kDpi, 0.06 * kDpi);
    ASSERT_FALSE(s.image.empty());
    size_t sheetPixels = 0;
    // Counts the pixels brighter than 130 as sheet. At least 98 percent must be, so a crop that
    // kept a dark border or left the sheet slanted fails even if its size is right.
    for (uint8_t v : s.image) sheetPixels += v > 130;
    EXPECT_GT(double(sheetPixels), 0.98 * double(s.image.size()));
    EXPECT_FALSE(cdcIsBusy());
}

// A read that brings more lines than the strip call announced brings another page than
// the one analysed: it is refused, nothing written, and the announced page's read still
// hands it out.
TEST_F(StripCropExports, AReadOfMoreLinesThanAnnouncedIsRefusedAndWritesNothing)
{
    constexpr uint32_t kWidth = 1200, kLines = 400;
    // The buffer holds twice the announced lines, so the read that claims 800 lines still stays
    // inside real memory if it is not refused.
    const std::vector<uint8_t> page(size_t(kWidth) * 2 * kLines, 200);
    NIDATA ni = SheetRecord(kModeGray, 1);
    ni.InImage.Pixel = ni.InImage.BytesPerLine = kWidth;
    ni.InImage.Line = kLines;
    ni.OutImage.AutoCrop = 0;  // neither crop nor deskew: the page passes through
    ni.OutImage.Rotate = 0;
    int64_t status = 0, lines = -1;
    ASSERT_EQ(DeskewCropCont(page.data(), nullptr, &ni, nullptr, &status, &lines), 0);
    // Only the line count changes between analysis and read, from 400 to 800, so the refusal can
    // come from nothing else.
    ni.InImage.Line = 2 * kLines;
    void* out = nullptr;
    EXPECT_EQ(GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &status, lines), SS_ILLEGALDATA);
    EXPECT_EQ(status, ERR_STREAMENDED);
    EXPECT_EQ(out, nullptr);
    // With the announced count restored the same analysis must still be readable, which shows that
    // the refusal did not consume the side.
    ni.InImage.Line = kLines;
    EXPECT_EQ(GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &status, lines), 0);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, kWidth);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, kLines);
    FreeMemory(out);
    EXPECT_FALSE(cdcIsBusy());
}

// The rows a page keeps for the next one are of its own width: a later page of another
// width starts without them instead of reading them at its own stride.
TEST_F(StripCropExports, ALaterPageOfAnotherWidthIgnoresTheKeptRows)
{
    const TurnedSheet sheet(2.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 1);
    for (const int widen : {2, 1}) {  // wider, then back to the first width
        SCOPED_TRACE(widen);
        NIDATA first = SheetRecord(kModeGray, 1);
        // This page leaves its kept rows in the engine; the next one, of another width or of the
        // same, must cope with them.
        ASSERT_EQ(Run(page, first, 1).msg, 0);
        // The wide page is background of value 30 with the original rows copied to its left. Row y
        // starts at y * kWidth * widen, so with widen 2 the right half stays background and the
        // sheet to be found is the same.
        std::vector<uint8_t> wide(page.size() * size_t(widen), 30);
        for (size_t y = 0; y < size_t(TurnedSheet::kHeight); ++y)
            std::memcpy(&wide[y * TurnedSheet::kWidth * widen], &page[y * TurnedSheet::kWidth], TurnedSheet::kWidth);
        NIDATA next = SheetRecord(kModeGray, 1);
        // Page number 2 makes this a later page of the job, the kind that can take over rows from
        // the page before.
        next.InImage.CurPages = 2;
        next.InImage.Pixel = next.InImage.BytesPerLine = uint32_t(TurnedSheet::kWidth * widen);
        const Side s = Run(wide, next, 1);
        ASSERT_EQ(s.msg, 0);
        EXPECT_NEAR(double(s.width), 4.0 * kDpi, 0.06 * kDpi);
        EXPECT_NEAR(double(s.height), 6.0 * kDpi, 0.06 * kDpi);
    }
}

TEST_F(StripCropExports, DuplexCallsAlternateSidesAndReloadOnTheFirstSheetOnly)
{
    const TurnedSheet sheet(0.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 1);
    // The file must be in place before the first page, since the threshold of 77 is what shows a
    // reload.
    folder.write(kVeltroIniName, "[Veltro]\nBadPixelsSetRegionThr_F=77\n");
    const struct {
        uint16_t page;
        int rear;
        bool reloaded;
    } calls[] = {{1, 0, true}, {2, 1, true}, {3, 0, false}, {4, 1, false}};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.page);
        NIDATA ni = SheetRecord(kModeGray, 1);
        ni.InImage.ScanType = 2;
        ni.InImage.CurPages = c.page;
        // The threshold is set to 5 before every call. Finding 77 afterwards proves that the
        // settings were read again, and finding 5 proves that they were not: pages 1 and 2 reload,
        // 3 and 4 keep what is there.
        cdcStoreBadPixelsSettings(0, 0, 5);
        const Side s = Run(page, ni, 1);
        ASSERT_EQ(s.msg, 0);
        EXPECT_EQ(cdcRecordSet(0).in.IsRearSide, c.rear);
        EXPECT_EQ(cdcModule().badPixelSetRegionThreshold[0], c.reloaded ? 77 : 5);
    }
}

// The side is the page's (CurPages odd the front): a refused call before a page, as a
// caller that gives it again makes, moves no later page to the other side.
TEST_F(StripCropExports, ADuplexSideFollowsCurPagesWhateverCallsCameBefore)
{
    const TurnedSheet sheet(0.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 1);
    for (uint16_t curPages = 1; curPages <= 4; ++curPages) {
        SCOPED_TRACE(curPages);
        NIDATA ni = SheetRecord(kModeGray, 1);
        ni.InImage.ScanType = 2;
        ni.InImage.CurPages = curPages;
        int64_t status = 0, lines = 0;
        // If the side were toggled per call, this refused call would use up a turn and page 1
        // would come out as the rear. Taken from CurPages, pages 1 to 4 give 0, 1, 0, 1.
        ASSERT_EQ(DeskewCropCont(nullptr, nullptr, &ni, nullptr, &status, &lines), -4007);
        ASSERT_EQ(Run(page, ni, 1).msg, 0);
        EXPECT_EQ(cdcRecordSet(0).in.IsRearSide, curPages % 2 == 0 ? 1 : 0);
    }
}

// What comes between a side's analysis and its read: a failed call leaves the side held,
// and the read hands out its image as if nothing came between; the last TerminateLib
// drops it, and the read is refused as ended, the caller's block as given, until the
// side is analysed again.
TEST_F(StripCropExports, AReadAnswersWhatTheSideHeldBeforeIt)
{
    const TurnedSheet sheet(2.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 1);
    NIDATA first = SheetRecord(kModeGray, 1);
    // The undisturbed result, against which each interrupted read is compared byte for byte.
    const Side whole = Run(page, first, 1);
    ASSERT_EQ(whole.msg, 0);
    struct Moment {
        const char* name;
        std::function<void(NIDATA&)> between;
        // True when the side must survive the interruption and the read must succeed.
        bool held;
    };
    const Moment moments[] = {
        {"a read that failed for memory",
         [&](NIDATA& ni) {
             // The failure is armed for the one read below and disarmed straight after it, so that
             // the real read later on is not hit.
             cdcFailWorkAllocation(1);
             void* out = nullptr;
             int64_t status = 0;
             EXPECT_EQ(GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &status, 0), -4001);
             cdcFailWorkAllocation(0);
             EXPECT_EQ(out, nullptr);
         },
         true},
        {"a refused analysis",
         [&](NIDATA& ni) {
             int64_t status = 0, lines = 0;
             // The refused call works on a copy, so nothing it might write can reach the record
             // the later read uses.
             NIDATA refused = ni;
             EXPECT_EQ(DeskewCropCont(nullptr, nullptr, &refused, nullptr, &status, &lines), -4007);
         },
         true},
        {"the last TerminateLib", [](NIDATA&) { TerminateLib(); InitializeLib(nullptr); }, false},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        NIDATA ni = SheetRecord(kModeGray, 1);
        int64_t status = 0, lines = 0;
        ASSERT_EQ(DeskewCropCont(page.data(), nullptr, &ni, nullptr, &status, &lines), 0);
        m.between(ni);
        // The caller supplies its own block of exactly the expected size. The fill of 0x5A makes
        // any write visible, and the unchanged pointer shows that the block was used in place. The
        // vector owns it, so it is not passed to FreeMemory.
        std::vector<uint8_t> block(size_t(whole.width) * whole.height, 0x5A);
        void* out = block.data();
        status = 0;
        const int64_t msg = GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &status, lines);
        EXPECT_EQ(out, block.data());
        EXPECT_FALSE(cdcIsBusy());
        if (m.held) {
            EXPECT_EQ(msg, 0);
            EXPECT_EQ(block, whole.image);
            continue;
        }
        EXPECT_EQ(msg, -4005);
        EXPECT_EQ(status, -1037);
        // Every byte must still be the fill value: a read refused as ended may not touch the
        // caller's block.
        EXPECT_EQ(std::count(block.begin(), block.end(), 0x5A), std::ptrdiff_t(block.size()));
        // A new record discards whatever the earlier calls wrote into the old one.
        ni = SheetRecord(kModeGray, 1);
        const Side again = Run(page, ni, 1);
        EXPECT_EQ(again.msg, 0);
        EXPECT_EQ(again.image, whole.image);
    }
}

// After the last TerminateLib a page starts its job as in a library just opened: as the
// job's first page does, whatever its page number, on either engine.
TEST_F(StripCropExports, AfterTheLastTerminateLibAPageStartsItsJob)
{
    const std::vector<uint8_t> earlier = SpreadPixels(TurnedSheet(3.0), 1), page = SpreadPixels(TurnedSheet(-2.0), 1);
    // The two AutoCrop values take the page through one engine and then the other.
    for (const uint8_t autoCrop : {uint8_t(0x11), uint8_t(0x01)}) {
        SCOPED_TRACE(int(autoCrop));
        // The library is closed and opened again before every page, so nothing from the previous
        // page may show in the result.
        auto side = [&](const std::vector<uint8_t>& pixels, uint16_t curPages) {
            TerminateLib();
            InitializeLib(nullptr);
            NIDATA ni = SheetRecord(kModeGray, 1);
            ni.OutImage.AutoCrop = autoCrop;
            ni.InImage.CurPages = curPages;
            return Run(pixels, ni, 1);
        };
        ASSERT_EQ(side(earlier, 1).msg, 0);
        // The order matters: page 2 runs right after the sheet turned the other way, so rows or
        // angles carried over from it would make its image differ from that of page 1, which
        // serves as the reference.
        const Side later = side(page, 2), first = side(page, 1);
        ASSERT_EQ(first.msg, 0);
        EXPECT_EQ(later.msg, 0);
        EXPECT_EQ(later.width, first.width);
        EXPECT_EQ(later.height, first.height);
        EXPECT_EQ(later.image, first.image);
    }
}

TEST_F(StripCropExports, AThirtyTwoBitSourceIsDeliveredInItsOwnLayoutOrAsRgb)
{
    const TurnedSheet sheet(2.0);
    std::vector<uint8_t> page = SpreadPixels(sheet, 4);
    for (size_t i = 3; i < page.size(); i += 4) page[i] = 0;  // the pad byte
    NIDATA ni = SheetRecord(kModeRGBPad, 4);
    // Zero asks for no particular layout. The source's own is then delivered, and the record must
    // say so afterwards.
    ni.OutImage.OutMode = 0;
    const Side own = Run(page, ni, 4);
    ASSERT_EQ(own.msg, 0);
    EXPECT_EQ(ni.OutImage.OutMode, kModeRGBPad);

    ni = SheetRecord(kModeRGBPad, 4);
    ni.OutImage.OutMode = kModeRGB;
    const Side rgb = Run(page, ni, 3);
    ASSERT_EQ(rgb.msg, 0);
    ASSERT_EQ(rgb.width, own.width);
    ASSERT_EQ(rgb.height, own.height);
    ASSERT_FALSE(own.image.empty());
    // Only the first three bytes of each 4-byte pixel are compared, which leaves out the pad byte.
    // Pixel 2 compares bytes 8 to 10 with bytes 6 to 8, so both layouts must keep the same byte
    // order.
    size_t differing = 0;
    for (size_t p = 0; p < size_t(own.width) * own.height; ++p)
        differing += std::memcmp(&own.image[p * 4], &rgb.image[p * 3], 3) != 0;
    EXPECT_EQ(differing, 0u);
}

TEST_F(StripCropExports, RefusedCallsLeaveTheEngineFreeAsItWasAndTheDocInfoAlone)
{
    const std::vector<uint8_t> page(64 * 48, 0x80);
    struct Case {
        std::string name;
        std::function<int64_t(NIDATA*, DocInfo*, int64_t*)> call;
        int64_t msg, status;
    };
    // These two are shared by the cases below through reference capture, so out has to stay null
    // from the first case to the last.
    int64_t lines = 0;
    void* out = nullptr;
    const std::vector<Case> cases = {
        {"no record", [&](NIDATA*, DocInfo* d, int64_t* st) { return DeskewCropCont(page.data(), nullptr, nullptr, d, st, &lines); }, -4003, -1013},
        {"no lines place", [&](NIDATA* n, DocInfo* d, int64_t* st) { return DeskewCropCont(page.data(), nullptr, n, d, st, nullptr); }, -4003, -1013},
        {"no source", [&](NIDATA* n, DocInfo* d, int64_t* st) { return DeskewCropCont(nullptr, nullptr, n, d, st, &lines); }, -4007, -1018},
        {"bilevel", [&](NIDATA* n, DocInfo* d, int64_t* st) { n->InImage.ScanMode = kModeBW; return DeskewCropCont(page.data(), nullptr, n, d, st, &lines); }, -4003, -1006},
        {"flatbed", [&](NIDATA* n, DocInfo* d, int64_t* st) { n->InImage.ScanType = 0; return DeskewCropCont(page.data(), nullptr, n, d, st, &lines); }, -4002, -1007},
        {"read: no record", [&](NIDATA*, DocInfo*, int64_t* st) { return GetDeskewCropContImage(page.data(), &out, nullptr, nullptr, st, 0); }, -4003, -1013},
        {"read: no output place", [&](NIDATA* n, DocInfo*, int64_t* st) { return GetDeskewCropContImage(page.data(), nullptr, n, nullptr, st, 0); }, -4007, -1018},
        {"read: bilevel", [&](NIDATA* n, DocInfo*, int64_t* st) { n->InImage.ScanMode = kModeBW; return GetDeskewCropContImage(page.data(), &out, n, nullptr, st, 0); }, -4003, -1006},
        {"read: ScanType 4", [&](NIDATA* n, DocInfo*, int64_t* st) { n->InImage.ScanType = 4; return GetDeskewCropContImage(page.data(), &out, n, nullptr, st, 0); }, -4002, -1007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = SheetRecord(kModeGray, 1);
        // The values -7 and 9 are markers: a refused call must not even reset the caller's
        // DocInfo.
        auto info = std::make_unique<DocInfo>(DocInfo{-7.0f, 9});
        int64_t status = 0;
        // The marker 5 must survive the call; a refusal that came only after the settings had been
        // loaded could replace it.
        cdcStoreBadPixelsSettings(0, 1, 5);
        EXPECT_EQ(c.call(&ni, info.get(), &status), c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(cdcIsBusy());
        EXPECT_EQ(info->SkewedAngle, -7.0f);
        EXPECT_EQ(info->BadPixelsCount, 9);
        EXPECT_EQ(cdcModule().badPixelSetRegionThreshold[0], 5) << "the engine's state changed";
        EXPECT_EQ(out, nullptr);
    }
}

// Angles are in 1/128 degree, so 11520 is 90 degrees. The turn is given only for type 1; a request
// of another type gets 0 and would fail the ninety degree case.
long AnswerNinety(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long type, long, long,
                  long, long, long)
{
    *angle = type == 1 ? 11520 : 0;
    return 0;
}

// Sets a plausible angle and still reports failure, so the caller must look at the return value
// before using the angle.
long AnswerFailure(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long,
                   long, long)
{
    *angle = 11520;
    return -4002;
}

// Reports success with -128, which is minus one degree; the caller must treat it as no turn.
long AnswerNegativeAngle(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long,
                         long, long, long)
{
    *angle = -128;
    return 0;
}

TEST_F(StripCropExports, RotateTwoTurnsByTheDetectedAngleOrNotAtAll)
{
    const std::vector<uint8_t> page(16 * 16, 0x80);
    NIDATA ni = SheetRecord(kModeGray, 1);
    ni.OutImage.Rotate = 2;
    struct Case {
        const char* name;
        DetectAngleFunc hook;
        int64_t angle;
    };
    const Case cases[] = {
        {"no hook", nullptr, 0},
        {"detection failed", AnswerFailure, 0},
        {"ninety degrees", AnswerNinety, -90},
        {"negative angle", AnswerNegativeAngle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallOrientationHooks(c.hook, c.hook ? AOAuxProc : nullptr);
        // The rotation is worked out directly from page and record, without running the crop.
        // Deskewing stays on in all four cases, and a detected 90 becomes -90 because the sign is
        // reversed.
        const StripRotation r = StripRotationOf(page.data(), ni);
        EXPECT_EQ(r.doDeskewing, 1);
        EXPECT_EQ(r.orientationAngle, c.angle);
    }
}

// Both allocation functions share one counter. It is raised before the comparison, so the first
// call is number 1 and a gAllocFailAt of 0 matches nothing.
int gAllocCalls = 0, gAllocFailAt = 0;

void* FailingAlloc(size_t n) { return ++gAllocCalls == gAllocFailAt ? nullptr : std::malloc(n); }
// A refused call returns null without touching p, as realloc does itself, so the old block still
// belongs to the caller.
void* FailingRealloc(void* p, size_t n) { return ++gAllocCalls == gAllocFailAt ? nullptr : std::realloc(p, n); }

TEST_F(StripCropExports, AFailedLibraryAllocationResetsTheEngineAndLeaksNothing)
{
    const TurnedSheet sheet(1.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 1);
    ASSERT_EQ(SetAllocFunctions(FailingAlloc, std::free, FailingRealloc, malloc_usable_size), 1);
    int failures = 0;
    // Each round fails one allocation, one later than the round before. If a run made six, rounds
    // 1 to 6 would fail and round 7 would succeed and end the loop. The call counter has to
    // restart at 0 every time.
    for (gAllocFailAt = 1; gAllocFailAt < 50; ++gAllocFailAt) {
        gAllocCalls = 0;
        NIDATA ni = SheetRecord(kModeGray, 1);
        const Side s = Run(page, ni, 1);
        EXPECT_FALSE(cdcIsBusy());
        if (s.msg == 0) break;
        ++failures;
        EXPECT_LT(s.msg, 0) << gAllocFailAt;
    }
    // Guards against an empty pass: without a failure the hooks were never reached and the loop
    // proved nothing.
    EXPECT_GT(failures, 0);
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(StripCropExports, AFailedEngineAllocationResetsTheEngineAndLeaksNothing)
{
    const TurnedSheet sheet(1.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 1);
    int failures = 0;
    for (int64_t n = 1; n < 400; ++n) {
        cdcFailWorkAllocation(n);
        NIDATA ni = SheetRecord(kModeGray, 1);
        const Side s = Run(page, ni, 1);
        // Disarmed before the checks, so that a failure not yet used up cannot strike later.
        cdcFailWorkAllocation(0);
        EXPECT_FALSE(cdcIsBusy());
        if (s.msg == 0) break;
        ++failures;
        EXPECT_LT(s.msg, 0) << n;
        // After a failure no rows may be left for a next page, since the side they came from was
        // never finished.
        EXPECT_EQ(cdcRecordSet(0).in.pTopImageANext, nullptr) << n;
    }
    EXPECT_GT(failures, 0);
    NIDATA ni = SheetRecord(kModeGray, 1);
    EXPECT_EQ(Run(page, ni, 1).msg, 0) << "a later side starts afresh";
}

}  // namespace
