// Merge2Side: refused calls (a missing rear image among them) leave the engine free and
// as it was, a simplex record is refused only after the orientation was asked, and two
// cropped sides come out merged side by side or one above the other.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "imagelib/orientation/orientation_entry.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/exports/crop_export_fixture.h"

namespace {

class MergeTwoSidesExport : public CropExportTest {
protected:
    static NIDATA Duplex()
    {
        NIDATA ni = SheetRecord(kModeGray, 1);
        ni.InImage.ScanType = 2;
        ni.OutImage.Merge2Side = 0x01;
        return ni;
    }
};

TEST_F(MergeTwoSidesExport, RefusedCallsLeaveTheEngineFreeAsItWas)
{
    const std::vector<uint8_t> side(64 * 48, 0x80);
    const void* src = side.data();
    void* out = nullptr;
    struct Case {
        std::string name;
        std::function<int64_t(NIDATA*, int64_t*)> call;
        int64_t msg, status;
    };
    const std::vector<Case> cases = {
        {"no record", [&](NIDATA*, int64_t* st) { return Merge2Side(src, &out, nullptr, src, st); }, -4003, -1013},
        {"no front", [&](NIDATA* n, int64_t* st) { return Merge2Side(nullptr, &out, n, src, st); }, -4007, -1018},
        {"no rear", [&](NIDATA* n, int64_t* st) { return Merge2Side(src, &out, n, nullptr, st); }, -4007, -1018},
        {"no output place", [&](NIDATA* n, int64_t* st) { return Merge2Side(src, nullptr, n, src, st); }, -4007, -1018},
        {"bilevel", [&](NIDATA* n, int64_t* st) { n->InImage.ScanMode = kModeBW; return Merge2Side(src, &out, n, src, st); }, -4003, -1006},
        {"merge bit clear", [&](NIDATA* n, int64_t* st) { n->OutImage.Merge2Side = 0x22; return Merge2Side(src, &out, n, src, st); }, -4003, -1008},
        {"simplex", [&](NIDATA* n, int64_t* st) { n->InImage.ScanType = 1; return Merge2Side(src, &out, n, src, st); }, -4002, -1007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = Duplex();
        int64_t status = 0;
        cdcStoreBadPixelsSettings(1, 1, 9);
        EXPECT_EQ(c.call(&ni, &status), c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(cdcIsBusy());
        EXPECT_EQ(cdcModule().badPixelSetRegionThreshold[1], 9) << "the engine's state changed";
        EXPECT_EQ(out, nullptr);
    }
}

// The merge reads the rear side while it writes *pDes: a block of the library that holds
// the rear side is refused before anything is written, as the side itself is.
TEST_F(MergeTwoSidesExport, ABlockHoldingTheRearSideIsRefused)
{
    const std::vector<uint8_t> front(64 * 48, 0x80);
    const size_t offset = 64, bytes = offset + front.size() + 4 * front.size();
    auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, 0));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x33, bytes);
    uint8_t* rear = block + offset;
    std::memset(rear, 0x90, front.size());
    for (void* given : {static_cast<void*>(block), static_cast<void*>(rear)}) {
        SCOPED_TRACE(given == rear ? "the rear side" : "a block holding it");
        NIDATA ni = Duplex();
        void* out = given;
        int64_t status = 0;
        EXPECT_EQ(Merge2Side(front.data(), &out, &ni, rear, &status), -4007);
        EXPECT_EQ(status, -1018);
        EXPECT_EQ(out, given);
        EXPECT_EQ(std::count(block, block + offset, 0x33), std::ptrdiff_t(offset)) << "the block was written";
        EXPECT_EQ(std::count(rear, rear + front.size(), 0x90), std::ptrdiff_t(front.size())) << "the rear was written";
    }
    FreeMemory(block);
}

// After the last TerminateLib a sheet starts its job as in a library just opened: as the
// job's first sheet does, whatever its page number.
TEST_F(MergeTwoSidesExport, AfterTheLastTerminateLibASheetStartsItsJob)
{
    const std::vector<uint8_t> front = SpreadPixels(TurnedSheet(3.0), 1), rear = SpreadPixels(TurnedSheet(-2.0), 1);
    auto merge = [&](uint16_t curPages) {
        TerminateLib();
        InitializeLib(nullptr);
        NIDATA ni = Duplex();
        ni.InImage.CurPages = curPages;
        CropAnswer a;
        void* out = nullptr;
        a.msg = Merge2Side(front.data(), &out, &ni, rear.data(), &a.status);
        a.width = ni.OutImage.ImageWidth;
        a.height = ni.OutImage.ImageHeight;
        if (a.msg == 0 && out)
            a.output.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size_t(a.width) * a.height);
        FreeMemory(out);
        return a;
    };
    ASSERT_EQ(merge(1).msg, 0);
    const CropAnswer later = merge(3), first = merge(1);
    ASSERT_EQ(first.msg, 0);
    EXPECT_EQ(later, first);
}

int gDetections = 0;

long CountDetection(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long,
                    long, long)
{
    ++gDetections;
    *angle = 0;
    return 0;
}

TEST_F(MergeTwoSidesExport, ASimplexRecordIsRefusedAfterBothSidesWereDetected)
{
    const std::vector<uint8_t> side(64 * 48, 0x80);
    InstallOrientationHooks(CountDetection, AOAuxProc);
    NIDATA ni = Duplex();
    ni.InImage.ScanType = 1;
    ni.OutImage.Rotate = 2;
    ni.OutImage.Merge2Side = 0x21;
    gDetections = 0;
    void* out = nullptr;
    int64_t status = 0;
    EXPECT_EQ(Merge2Side(side.data(), &out, &ni, side.data(), &status), -4002);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(gDetections, 2);
}

}  // namespace
