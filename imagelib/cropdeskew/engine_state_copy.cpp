// The copy of the engines' state a failed call puts back.
#include "imagelib/cropdeskew/engine_state_copy.h"

#include <cstring>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"
#include "imagelib/services/call_scope.h"

namespace {

// Each buffer a record set owns, with the pointers that point into it.
template <class Visit>
void VisitOwned(CDCRecordSet& s, Visit& v)
{
    CDCInfo& i = s.info;
    v(i.pnSmpLineBg), v(i.pnSmpLineComBg), v(i.pSmpImageOrg), v(i.pSmpImageLum);
    v(i.pEdge, &i.pEdgeOrigin), v(i.pROI, &i.pROIOrigin);
    CDCIn& n = s.in;
    v(n.pTopImageANext), v(n.pTopImageBNext), v(n.pTopExImageA), v(n.pTopExImageB);
    v(n.pTopExImageANext), v(n.pTopExImageBNext);
    v(n.pCalLLOI, &n.pCalLLOIData, &n.pCalLLOIExtra), v(n.pPOI, &n.pPOIData, &n.pPOIExtra);
    CDCBackground& b = s.bg;
    v(b.pBgPixelCompA), v(b.pBgPixelCompB), v(b.pBgLineA, &b.pBgLine2A), v(b.pBgLineB, &b.pBgLine2B);
    v(s.out.pbyOutMaskROI);
}

// Replaces each owned pointer of a copied record by a copy of its buffer, the pointers
// into it moved along. After a failure the rest are cleared, so that the copy owns only
// what it made.
struct Duplicate {
    bool ok = true;

    template <class T, class... Inner>
    void operator()(T*& block, Inner... inner)
    {
        if (!block) return;
        uint64_t size = 0;
        T* copy = nullptr;
        if (ok && FindLibraryBlock(block, &size)) copy = static_cast<T*>(AllocateMemoryInternal(nullptr, size, 0));
        if (copy) {
            KeepAcrossCalls(copy);
            std::memcpy(copy, block, size_t(size));
        } else {
            ok = false;
        }
        [[maybe_unused]] const auto move = [&](T** p) { *p = (copy && *p) ? copy + (*p - block) : nullptr; };
        (move(inner), ...);
        block = copy;
    }
};

struct ReleaseBlocks {
    template <class T, class... Inner>
    void operator()(T*& block, Inner... inner)
    {
        FreeMemoryInternal(block);
        block = nullptr;
        ((*inner = nullptr), ...);
    }
};

bool DuplicateSlot(CDCSImage& slot)
{
    if (!slot.pBuffer) return true;
    uint8_t* const buffer = slot.pBuffer;
    const ptrdiff_t data = slot.pData ? slot.pData - buffer : 0;
    const bool hasData = slot.pData != nullptr;
    slot.pData = nullptr;
    Duplicate d;
    d(slot.pBuffer);
    if (slot.pBuffer && hasData) slot.pData = slot.pBuffer + data;
    return d.ok;
}

}  // namespace

CdcStateCopy::~CdcStateCopy() { Release(); }

bool CdcStateCopy::Take()
{
    Release();
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        sets_[i] = cdcRecordSet(i);
        Duplicate d;
        d.ok = ok;
        VisitOwned(sets_[i], d);
        ok = d.ok;
        slots_[i] = cdcsImageSlot(i);
        if (!ok) slots_[i].pBuffer = slots_[i].pData = nullptr;
        ok = DuplicateSlot(slots_[i]) && ok;
    }
    module_ = cdcModule();
    settings_ = cdcsSettings();
    imageOut_ = cdcsImageOut();
    dstWidth_ = cdcsDstWidth();
    dstHeight_ = cdcsDstHeight();
    sheetType_ = m2sSetCarrierSheetType(0, 0);
    taken_ = true;
    if (!ok) Release();
    return ok;
}

void CdcStateCopy::PutBack()
{
    if (!taken_) return;
    // The live records release their buffers (both sets), then take the copy's.
    CDCModule& module = cdcModule();
    module.carrierSheetMode = 0;
    KZResetCDC();
    module.carrierSheetMode = 1;
    KZResetCDC();
    for (int i = 0; i < 2; ++i) {
        cdcsResetCSImage(&cdcsImageSlot(i));
        cdcRecordSet(i) = sets_[i];
        cdcsImageSlot(i) = slots_[i];
        sets_[i] = CDCRecordSet{};
        slots_[i] = CDCSImage{};
    }
    module = module_;
    cdcsSettings() = settings_;
    cdcsImageOut() = imageOut_;
    cdcsDstWidth() = dstWidth_;
    cdcsDstHeight() = dstHeight_;
    m2sSetCarrierSheetType(1, uint32_t(sheetType_));
    taken_ = false;
}

void CdcStateCopy::Release()
{
    if (!taken_) return;
    ReleaseBlocks release;
    for (int i = 0; i < 2; ++i) {
        VisitOwned(sets_[i], release);
        FreeMemoryInternal(slots_[i].pBuffer);
        slots_[i] = CDCSImage{};
    }
    taken_ = false;
}
