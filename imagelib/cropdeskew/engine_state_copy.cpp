// The copy of the engines' state a failed call puts back.
#include "imagelib/cropdeskew/engine_state_copy.h"

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/engine_state.h"

namespace {

// Each buffer a record set owns (the pointers into one move with it).
template <class Visit>
void VisitOwned(CDCRecordSet& s, Visit&& v)
{
    CDCInfo& i = s.info;
    v(i.pnSmpLineBg), v(i.pnSmpLineComBg), v(i.pSmpImageOrg), v(i.pSmpImageLum), v(i.pEdge), v(i.pROI);
    CDCIn& n = s.in;
    v(n.pTopImageANext), v(n.pTopImageBNext), v(n.pTopExImageA), v(n.pTopExImageB);
    v(n.pTopExImageANext), v(n.pTopExImageBNext), v(n.pCalLLOI), v(n.pPOI);
    v(n.stripRowsA.pRows), v(n.stripRowsB.pRows);
    CDCBackground& b = s.bg;
    v(b.pBgPixelCompA), v(b.pBgPixelCompB), v(b.pBgLineA), v(b.pBgLineB);
    v(s.out.pbyOutMaskROI);
}

// Every buffer the live state owns: both record sets and both side slots.
template <class Visit>
void VisitLiveBuffers(Visit&& v)
{
    for (int i = 0; i < 2; ++i) VisitOwned(cdcRecordSet(i), v);
    for (int i = 0; i < 2; ++i) v(cdcsImageSlot(i).pBuffer);
    v(cdcModule().pHeldPage);
}

}  // namespace

CdcJobState CdcJobState::Live()
{
    CdcJobState s;
    for (int i = 0; i < 2; ++i) s.sets[i] = cdcRecordSet(i), s.slots[i] = cdcsImageSlot(i);
    s.module = cdcModule();
    s.settings = cdcsSettings();
    s.imageOut = cdcsImageOut();
    s.dstWidth = cdcsDstWidth();
    s.dstHeight = cdcsDstHeight();
    s.random = cdcRandomState();
    return s;
}

void CdcJobState::Install() const
{
    for (int i = 0; i < 2; ++i) cdcRecordSet(i) = sets[i], cdcsImageSlot(i) = slots[i];
    cdcModule() = module;
    cdcsSettings() = settings;
    cdcsImageOut() = imageOut;
    cdcsDstWidth() = dstWidth;
    cdcsDstHeight() = dstHeight;
    cdcSetRandomState(random);
}

void CdcJobState::FreeBuffers()
{
    for (CDCRecordSet& set : sets) VisitOwned(set, [](auto*& block) { cdcFree(block, "set aside"); });
    for (CDCSImage& slot : slots) cdcFree(slot.pBuffer, "set aside"), slot.pData = nullptr;
    cdcFree(module.pHeldPage, "set aside");
    *this = CdcJobState{};
}

CdcStateCopy::~CdcStateCopy() { Keep(); }

void CdcStateCopy::Take()
{
    Keep();
    void* held[kCdcHeldBlocksMax];
    int count = 0;
    VisitLiveBuffers([&](auto* block) {
        if (block && count < kCdcHeldBlocksMax) held[count++] = block;
    });
    state_ = CdcJobState::Live();
    sheetType_ = m2sSetCarrierSheetType(0, 0);
    cdcHoldBlocks(held, count);
    taken_ = true;
}

void CdcStateCopy::PutBack()
{
    if (!taken_) return;
    // What the call made is released; what it let go of is named again by the copy.
    VisitLiveBuffers([](auto*& block) {
        if (!cdcIsHeldBlock(block)) cdcFree(block, "made by a failed call");
    });
    cdcEndHold(false);
    state_.Install();
    m2sSetCarrierSheetType(1, uint32_t(sheetType_));
    taken_ = false;
}

void CdcStateCopy::Keep()
{
    if (!taken_) return;
    cdcEndHold(true);
    taken_ = false;
}
