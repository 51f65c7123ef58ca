// Initialisation and reset of the form-line records.
#include "imagelib/toolkit/form_line_records.h"

#include <cstring>
#include <initializer_list>

namespace {

// Tenths of a millimetre in pixels, truncated or rounded.
int32_t Tenths(int32_t n, int32_t dpi) { return n * dpi / 254; }
// Adding 127, half of 254, rounds to nearest. At 300 dpi 10 tenths give 12 here but 11 in Tenths,
// so swapping the two helpers shifts a threshold by a pixel.
int32_t TenthsRounded(int32_t n, int32_t dpi) { return (n * dpi + 127) / 254; }

// The twelve buffers of an object, in record order.
template <typename F>
void ForEachBuf(FLRObject* o, F f)
{
    // Both flrObjectInit and flrObjectReset go through this list. A buffer added to FLRObject must
    // be added here too, or it gets no owner and keeps its old count after a reset.
    for (ZRBuf* b : {&o->zr_s_ProjectToHorAxis, &o->zr_s_ProjectToVerAxis,
                     &o->zr_s_CandidateProjectToHorAxis, &o->zr_s_CandidateProjectToVerAxis,
                     &o->zr_s_ShiftHorAxis, &o->zr_s_ShiftVerAxis,
                     &o->zr_s_BitmapOfCandidateLinePixLocation_Hor,
                     &o->zr_s_BitmapOfCandidateLinePixLocation_Ver, &o->zr_s_BandProfileA,
                     &o->zr_s_BandProfileB, &o->zr_s_BandShiftA, &o->zr_s_BandShiftB})
        f(b);
}

}  // namespace

void flrParamInit(FLRParam* p, uint16_t dpiIn)
{
    const int32_t dpi = dpiIn;
    // Fields not assigned below, such as the spans written by the analysis, start at 0.
    std::memset(p, 0, sizeof(*p));
    p->iMinObjectWidth = Tenths(140, dpi);
    p->iMinObjectHeight = Tenths(140, dpi);
    p->iThicknessMargin = Tenths(15, dpi);
    p->iGap2mmA = Tenths(20, dpi);
    p->iGap2mmB = Tenths(20, dpi);
    p->iMinGapLength = Tenths(20, dpi);
    p->iMinRunGap = TenthsRounded(10, dpi);
    // Needs iMinRunGap from the line above. At 300 dpi that is 12, so this becomes 37 / 2 = 18 and
    // the wide limit 20.
    p->iMaxLineThickness = (3 * p->iMinRunGap + 1) / 2;
    p->iMaxLineThicknessWide = p->iMaxLineThickness + 2;
    p->iCoverageTenths = 80;
    // Rounded, so not the same as the truncated iGap2mmA: 24 against 23 pixels at 300 dpi.
    p->iGap2mmRounded = TenthsRounded(20, dpi);
    p->iMinLineLength = Tenths(40, dpi);
    p->iMinLineSpan = Tenths(80, dpi);
    p->iThicknessTolerance = TenthsRounded(10, dpi);
    p->iLengthRatioTenths = 20;
    p->iJoinDistance = TenthsRounded(32, dpi);
    p->iJoinAngleTolerance = 3200;
    p->iSegmentAngleTolerance = 3600;
    p->iStraightPercent = 86;
    p->iFillPercent = 90;
    p->iPercent92 = 92;
    p->iMaxJoinGap = 0;
    p->iNearLineRadiusMm = 2;
    p->iMaxPartialObjects = 3000;
    p->iMinBreakLength = Tenths(30, dpi);
    p->iMaxShortLineLength = Tenths(320, dpi);
    p->iMaxShortLineThickness = Tenths(36, dpi);
}

void flrObjectInit(FLRObject* object, ZROwnerTag tag, uint32_t kind)
{
    // Wipes the buffer records without freeing their blocks, so this is for an object that holds
    // none yet. To reuse an object call flrObjectReset, which keeps the blocks.
    std::memset(object, 0, sizeof(*object));
    ForEachBuf(object, [&](ZRBuf* b) { zrBufSetOwner(b, tag, kind); });
    object->pOwnerTag = tag;
    object->iStorageKind = kind;
    flrObjectReset(object);
}

void flrObjectReset(FLRObject* o)
{
    o->iLeft = o->iRight = o->iTop = o->iBottom = 0;
    o->iPixelCount = o->iWidth = o->iHeight = 0;
    o->iObjectKind = 0;
    o->iMinSide = 65536;
    o->iNumOfLinePixels = 0;
    o->uPositionFlags = 0;
    o->sTriedFlags = 0;
    std::memset(o->aiAngle, 0, sizeof(o->aiAngle));
    o->iNumOfAngles = 0;
    // Only the counts are cleared; blocks and owners stay for the next object. Old contents remain
    // in memory, so readers must go by iDataNumber, as flrMapBoxToPage does when it refuses an
    // empty shift table.
    ForEachBuf(o, [](ZRBuf* b) { b->iDataNumber = 0; });
    o->iNumOfCandidateLines_ProjectToHorAxis = o->iNumOfCandidateLines_ProjectToVerAxis = 0;
    o->iNumOfWideRuns_Hor = o->iNumOfWideRuns_Ver = 0;
    o->iMaxGap_Hor = o->iMaxGap_Ver = o->iMinGap_Hor = o->iMinGap_Ver = 0;
    o->iExtent_Hor = o->iExtent_Ver = 0;
    std::memset(o->awThicknessHist, 0, sizeof(o->awThicknessHist));
}

// The storage kind goes to the buffers only, as FLRWorkBufs has no field for it. The record itself
// is not zeroed here.
void flrInitWorkBufs(FLRWorkBufs* w, ZROwnerTag tag, uint32_t kind)
{
    for (ZRBuf* b : {&w->zr_s_SeedsA, &w->zr_s_SeedsB, &w->zr_s_FilterSpectrum, &w->zr_s_FilterTime,
                     &w->zr_s_FilterCosTable, &w->zr_s_FilterSinTable, &w->zr_s_FilterWork,
                     &w->zr_s_EdgeCountsA, &w->zr_s_EdgeCountsB})
        zrBufSetOwner(b, tag, kind);
    w->pOwnerTag = tag;
}

void flrSetSegmentStoreOwner(FLRSegmentStore* store, ZROwnerTag tag, uint32_t kind)
{
    // Only the owner fields are written. Chunk counts and list pointers keep their values, so this
    // call alone does not make a store ready for use.
    store->pOwnerTag = tag;
    store->iStorageKind = kind;
}

void flrInitChain(FLRChain* chain, ZROwnerTag tag, uint32_t kind)
{
    // Drops the links without freeing what they led to; those blocks stay with their owner tag.
    chain->head = chain->tail = nullptr;
    chain->pOwnerTag = tag;
    chain->iStorageKind = kind;
}

void flrInitChain2(FLRChain* chain, ZROwnerTag tag, uint32_t kind) { flrInitChain(chain, tag, kind); }
