// The engine's module state behind its entries.
#include "imagelib/cropdeskew/engine_state.h"

#include <unistd.h>

#include <atomic>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/strip_rows.h"

namespace {

constexpr uint32_t kCdcLogEntry = 0x80000002;

// Callers from several threads may bracket their calls; the flag is the only state
// they touch before holding it.
std::atomic<int32_t> gBusy{0};

// Any nonzero value, negative ones included, becomes 1, so the stored flags hold only 0 or 1.
int32_t asFlag(int64_t value) { return value ? 1 : 0; }
// Every nonzero side maps to index 1, which keeps the two-entry per-side arrays in bounds whatever
// the caller passes.
int sideIndex(int32_t side) { return side ? 1 : 0; }

// A step outside -bound..bound becomes the bound with the step's sign.
int32_t limitStep(int32_t value, int32_t bound, const char* name)
{
    // Both ends are allowed: with a bound of 16, 16 and -16 pass unchanged, while 20 is stored as
    // 16 and -20 as -16, each with a warning.
    if (value >= -bound && value <= bound) return value;
    CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!!%s is too big. Set with the maximum vlaue=%d\n", name, bound);
    return value < 0 ? -bound : bound;
}

}  // namespace

// The flag records no owner and does not nest: a thread that calls this again before cdcRelease
// waits on itself forever.
void cdcRun()
{
    int32_t expected = 0;
    // The strong form cannot fail spuriously, so the waiting line is logged only when the engine
    // was really held.
    if (gBusy.compare_exchange_strong(expected, 1)) return;
    CDC_LOG(kCdcLogEntry, "[%s:%d] %s Waiting...\n");
    for (;;) {
        // A failed exchange writes the value it found into expected. Without this reset the next
        // try would compare against 1 and "take" an engine somebody else holds.
        expected = 0;
        if (gBusy.compare_exchange_weak(expected, 1)) return;
        usleep(10);
    }
}

// The store also publishes the holder's writes to the module state to the next thread whose
// exchange succeeds. Nothing checks that the caller is the holder.
void cdcRelease() { gBusy.store(0); }
// A snapshot only: the answer may be out of date on return, so it cannot replace cdcRun.
bool cdcIsBusy() { return gBusy.load() != 0; }

void cdcSetPageMode(int32_t flag) { cdcModule().pageModeFlag = asFlag(flag); }
void cdcSetBgSwitchMode(int32_t flag) { cdcModule().switchBackgroundFlag = asFlag(flag); }
int32_t cdcGetPageMode() { return cdcModule().pageModeFlag; }
int32_t cdcGetBgSwitchMode() { return cdcModule().switchBackgroundFlag; }
void cdcSetCSMode(int32_t flag) { cdcModule().carrierSheetMode = asFlag(flag); }

void cdcSetBadPixelsSettings(int32_t side, int32_t adaptive, int32_t threshold)
{
    cdcStoreBadPixelsSettings(side != 0, adaptive != 0, threshold);
}

void cdcStoreBadPixelsSettings(int32_t side, int32_t adaptive, int32_t threshold)
{
    CDCModule& module = cdcModule();
    module.badPixelAdaptive[sideIndex(side)] = asFlag(adaptive);
    // Only the low eight bits are kept: 256 is stored as 0 and -1 as 255.
    module.badPixelSetRegionThreshold[sideIndex(side)] = uint8_t(threshold & 0xff);
}

void cdcAdjustBgSettings(int32_t side, int32_t lum, int32_t lumV, int32_t blackLum, int32_t blackLumV, int32_t chr)
{
    KZCDCAdjustBgSettings(side ? 1 : 0, lum, lumV, blackLum, blackLumV, chr);
}

void KZCDCAdjustBgSettings(int32_t nIsRearSide, int32_t nLumDiffStep, int32_t nLumVDiffStep,
                           int32_t nBlackLumDiffStep, int32_t nBlackLumVDiffStep, int32_t nChrDiffStep)
{
    CDC_LOG(kCdcLogEntry,
            "[%s:%d] %s In: nLumDiffStep=%d, nLumVDiffStep=%d, nBlackLumDiffStep=%d, nBlackLumVDiffStep=%d, "
            "nChrDiffStep=%d\n",
            nLumDiffStep, nLumVDiffStep, nBlackLumDiffStep, nBlackLumVDiffStep, nChrDiffStep);
    CDCModule& module = cdcModule();
    const int i = sideIndex(nIsRearSide);
    // Each step has its own bound: 16 for the two plain luminance steps, 48 for the two black ones
    // and 12 for chrominance.
    module.nLumDiffStep[i] = limitStep(nLumDiffStep, 16, "nLumDiffStep");
    module.nLumVDiffStep[i] = limitStep(nLumVDiffStep, 16, "nLumVDiffStep");
    module.nBlackLumDiffStep[i] = limitStep(nBlackLumDiffStep, 48, "nBlackLumDiffStep");
    module.nBlackLumVDiffStep[i] = limitStep(nBlackLumVDiffStep, 48, "nBlackLumVDiffStep");
    module.nChrDiffStep[i] = limitStep(nChrDiffStep, 12, "nChrDiffStep");
}

int32_t cdcGetIDCardInfo(int32_t* value)
{
    const CDCModule& module = cdcModule();
    // When nothing is set, the caller's variable keeps its old content, so the return value must
    // be tested first.
    if (!module.idCardBgValid) return 0;
    if (value) *value = module.idCardBgValue;
    return 1;
}

void cdcSetIDCardInfo(int32_t flag, int32_t value)
{
    CDCModule& module = cdcModule();
    module.idCardBgValid = asFlag(flag);
    // Clearing the flag also zeroes the level, so no earlier value stays behind.
    module.idCardBgValue = flag ? value : 0;
}

void cdcResetIDCardInfo() { cdcSetIDCardInfo(0, 0); }

void cdcGetLFSBgSteps(int32_t* cb, int32_t* cr)
{
    const CDCModule& module = cdcModule();
    if (cb) *cb = module.laminatorCbStep;
    if (cr) *cr = module.laminatorCrStep;
}

void cdcSetLFSBgSteps(int32_t cb, int32_t cr)
{
    CDCModule& module = cdcModule();
    module.laminatorCbStep = cb;
    module.laminatorCrStep = cr;
}

void cdcResetLFSBgSteps() { cdcSetLFSBgSteps(0, 0); }

void cdcSetCSCurrentSide(int32_t set) { cdcSetCSMode(set); }
void cdcResetLFSSize() { cdcResetLFSBgSteps(); }
void cdcGetBackgroundWBSteps(int32_t* cb, int32_t* cr) { cdcGetLFSBgSteps(cb, cr); }
int32_t cdcGetBackgroundLumInfo(int32_t* value) { return cdcGetIDCardInfo(value); }

// These five pointers lead into the set selected at the time of the call; one kept across a
// cdcSetCSMode change still names the earlier set.
CDCBackground* cdcGetBackgroundInfo() { return &cdcSelectedRecordSet().bg; }
CDCIn* cdcGetInputInfo() { return &cdcSelectedRecordSet().in; }
CDCInfo* cdcGetCDCInfo() { return &cdcSelectedRecordSet().info; }
CDCDocInfo* cdcGetDocInfo() { return &cdcSelectedRecordSet().doc; }
CDCOut* cdcGetOutputInfo() { return &cdcSelectedRecordSet().out; }

double KZGetSkewedAngle()
{
    const CDCRecordSet& set = cdcSelectedRecordSet();
    const double angle = set.in.IsRearSide ? set.info.dAngleLastB : set.info.dAngleLastA;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s pCDCInfo->dAngleLast: %f\n", angle);
    return angle;
}

bool cdcIsSideStarted(int32_t set, int32_t isRear)
{
    CDCIn& in = cdcRecordSet(set ? 1 : 0).in;
    return cdcHalf(cdcSideOf(isRear), in.nSideStartedA, in.nSideStartedB) != 0;
}

bool cdcHasPendingSide() { return cdcModule().pendingOutWidth > 0 && cdcModule().pendingOutHeight > 0; }

uint8_t* cdcHoldSide(const CdcHeldSide& side, uint64_t pageBytes)
{
    // The old page goes before the new one is requested, so a failed allocation leaves no side
    // held rather than the previous one.
    cdcDropHeldSide();
    CDCModule& module = cdcModule();
    // Room for an empty page too: a held side always has its block.
    module.pHeldPage = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, pageBytes ? pageBytes : 1));
    if (!module.pHeldPage) return nullptr;
    // The size asked for is recorded, so an empty page reports 0 bytes although its block has one.
    module.nHeldPageBytes = pageBytes;
    module.heldSide = side;
    return module.pHeldPage;
}

std::optional<CdcHeldPage> cdcHeldSidePage(const CdcHeldSide& side)
{
    const CDCModule& module = cdcModule();
    // A negative set never matches, even if the held record equals it. The page returned is lent
    // and lasts until the next hold or drop.
    if (side.set < 0 || !(module.heldSide == side) || !module.pHeldPage) return std::nullopt;
    return CdcHeldPage{module.pHeldPage, module.nHeldPageBytes};
}

void cdcDropHeldSide()
{
    CDCModule& module = cdcModule();
    module.heldSide = CdcHeldSide{};
    cdcFree(module.pHeldPage, "pHeldPage");
    module.nHeldPageBytes = 0;
}

void cdcStartJob(int32_t set, int32_t isRear)
{
    CDCIn& in = cdcRecordSet(set ? 1 : 0).in;
    // The side is inverted: starting a front (isRear 0) clears the rear's mark, and the starting
    // side's own mark stays as it is.
    cdcHalf(cdcSideOf(isRear ? 0 : 1), in.nSideStartedA, in.nSideStartedB) = 0;
}

void cdcSetReferFrontPage(int32_t set, int64_t page) { cdcRecordSet(set ? 1 : 0).info.nReferFrontPage = page; }

bool cdcRefersToOtherFront(int32_t set, int64_t frontPage)
{
    const CDCInfo& info = cdcRecordSet(set ? 1 : 0).info;
    // The page numbers are compared only while a front is held for the rear; in any other state
    // the answer is false.
    return info.nReferFrontState == int32_t(CdcSide::Front) && info.nReferFrontPage != frontPage;
}

// Works on the live state without taking the busy flag, so the caller must already hold the
// engine. cdcRunFor installs a fresh state first, so that this reset does not reach the one just
// set aside.
void cdcResetCDC()
{
    CDC_LOG(kCdcLogEntry, "[%s:%d] %s In\n");
    KZResetCDC();
    cdcDropBothSidesStripRows(cdcRecordSet(0).in);
    // Zero sizes make cdcHasPendingSide answer false.
    cdcModule().pendingOutWidth = cdcModule().pendingOutHeight = 0;
    cdcDropHeldSide();
    cdcResetIDCardInfo();
    cdcResetLFSBgSteps();
    cdcStoreBadPixelsSettings(0, 0, 0);
    cdcStoreBadPixelsSettings(1, 0, 0);
    cdcSetBgSwitchMode(0);
    cdcSetPageMode(0);
    KZCDCAdjustBgSettings(0, 0, 0, 0, 0, 0);
    KZCDCAdjustBgSettings(1, 0, 0, 0, 0, 0);
    CDC_LOG(kCdcLogEntry, "[%s:%d] %s Out\n");
}
