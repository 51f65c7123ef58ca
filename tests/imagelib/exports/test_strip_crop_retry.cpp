// DeskewCropCont and GetDeskewCropContImage given again after a call failed for memory, at
// every allocation of a side's two calls: the side comes out as from the calls that never
// failed, bytes included. The sheet's dark rims are repainted with noise drawn from the
// engine's random sequence, which a failed call puts back too.
#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/crop_export_fixture.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

uint64_t gRetryAllocations = 0, gRetryFailAt = 0;

// The library's allocator (the blocks a caller receives) or the engine's own work buffers.
enum class Failing { kLibraryBlock, kEngineBuffer };

void* RetryFailingAlloc(size_t n) { return ++gRetryAllocations == gRetryFailAt ? nullptr : std::malloc(n); }
void* RetryFailingRealloc(void* p, size_t n) { return ++gRetryAllocations == gRetryFailAt ? nullptr : std::realloc(p, n); }

class StripCropRetry : public CropExportTest {
protected:
    void SetUp() override
    {
        CropExportTest::SetUp();
        ASSERT_EQ(SetAllocFunctions(RetryFailingAlloc, std::free, RetryFailingRealloc, malloc_usable_size), 1);
    }
    void TearDown() override
    {
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        m2sReset();
        CropExportTest::TearDown();
    }

    // The side's analysis, then its read, each given again after it failed for memory
    // (once: the failing allocation is the failAt-th of its kind in the two calls).
    CropAnswer Side(const std::vector<uint8_t>& page, NIDATA ni, Failing kind, uint64_t failAt)
    {
        cdcResetCDC();
        m2sReset();
        cdcSrand(1);
        gRetryAllocations = 0;
        gRetryFailAt = kind == Failing::kLibraryBlock ? failAt : 0;
        cdcFailWorkAllocation(kind == Failing::kEngineBuffer ? int64_t(failAt) : 0);
        CropAnswer a;
        int64_t lines = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            a.msg = DeskewCropCont(page.data(), nullptr, &ni, nullptr, &a.status, &lines);
            if (a.msg != SS_LOWMEMORY) break;
        }
        if (a.msg != SS_SUCCESS) return a;
        for (int attempt = 0; attempt < 2; ++attempt) {
            void* out = nullptr;
            a.msg = GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &a.status, lines);
            a.width = ni.OutImage.ImageWidth;
            a.height = ni.OutImage.ImageHeight;
            if (a.msg == SS_SUCCESS && out)
                a.output.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size_t(a.width) * a.height);
            FreeMemory(out);
            if (a.msg != SS_LOWMEMORY) break;
        }
        return a;
    }

    // Whether the calls made a failAt-th allocation of the kind.
    static bool Reached(Failing kind, uint64_t failAt)
    {
        return kind == Failing::kLibraryBlock ? gRetryAllocations >= failAt : cdcPendingWorkFailure() == 0;
    }
};

TEST_F(StripCropRetry, ASideGivenAgainAfterAFailedCallComesOutAsNeverFailed)
{
    // The turned sheet at half its resolution: every allocation costs a side's two calls.
    const TurnedSheet sheet(2.0);
    constexpr uint32_t kWidth = TurnedSheet::kWidth / 2, kHeight = TurnedSheet::kHeight / 2;
    std::vector<uint8_t> page(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) page[size_t(y) * kWidth + x] = sheet.px[size_t(2 * y) * TurnedSheet::kWidth + 2 * x];
    for (uint8_t autoCrop : {uint8_t(0x11), uint8_t(0x01)}) {
        const std::string engine = autoCrop == 0x11 ? "plain engine" : "carrier-sheet layer";
        NIDATA ni = SheetRecord(kModeGray, 1);
        ni.InImage.Pixel = ni.InImage.BytesPerLine = kWidth;
        ni.InImage.Line = kHeight;
        ni.InImage.XRes = ni.InImage.YRes = kDpi / 2;
        ni.OutImage.AutoCrop = autoCrop;
        ni.OutImage.EdgeCleanup = 0x02;  // dark rims eroded, the padding in noise
        const CropAnswer reference = Side(page, ni, Failing::kLibraryBlock, 0);
        ASSERT_EQ(reference.msg, SS_SUCCESS) << engine;
        ASSERT_FALSE(reference.output.empty()) << engine;
        for (Failing kind : {Failing::kLibraryBlock, Failing::kEngineBuffer}) {
            const std::string what = engine + (kind == Failing::kLibraryBlock ? ", library block " : ", engine buffer ");
            uint64_t n = 1;
            for (; n < 2000; ++n) {
                const CropAnswer a = Side(page, ni, kind, n);
                if (!Reached(kind, n)) break;
                EXPECT_EQ(a, reference) << what << n << " failing";
            }
            EXPECT_GT(n, 1u) << what << ": none allocated";
        }
    }
}

}  // namespace
