// Dense-run test and restore of grouped short lines.
#include "imagelib/toolkit/form_line_dense_runs.h"

#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/form_line_lists.h"
#include "imagelib/toolkit/high_pass.h"
#include "imagelib/toolkit/projection.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Finds stacks of thin parallel runs in each group table and turns the lines inside them back into
// ink. flrFindDenseRuns projects the finished ink of a table's box along its angle, high-passes
// the profile and has flrScanDenseRuns record a span in the table. flrRestoreDenseRuns later maps
// line seeds to profile positions and refills those near the span. It needs the first pass to have
// run on the same tables, since zr_s_Shift and sDenseRuns carry the result between them.
constexpr int32_t kFinishedInk = 112;  // 16, 32 or 64

// Projection and restore must split angles alike: this decides whether the shift table is indexed
// by column or by row.
bool Steep(int32_t angle) { return angle >= 45000 && angle <= 134999; }

}  // namespace

ZRResult flrScanDenseRuns(const ZRBuf* profile, int32_t shortest, int32_t longest, int32_t largestGap,
                          int32_t needed, FLRSpanList* spans)
{
    const auto* p = static_cast<const int32_t*>(profile->cpBuf);
    const int32_t n = p ? profile->iDataNumber : 0;
    int64_t sum = 0;
    int32_t positives = 0;
    for (int32_t i = 0; i < n; ++i)
        if (p[i] > 0) sum += p[i], ++positives;
    if (positives == 0) return ZR_SUCCESS;
    // Integer division rounds down: positive entries 10, 20 and 30 give 120 / 15 = 8.
    const int64_t t = 2 * sum / (5 * int64_t(positives));
    bool open = false;
    int32_t first = 0, last = 0, runs = 0;
    FLRSpan* span = nullptr;
    for (int32_t i = 0; i < n;) {
        if (p[i] < t) {
            ++i;
            continue;
        }
        const int32_t rf = i;
        while (i < n && p[i] >= t) ++i;
        const int32_t rl = i - 1, length = rl - rf + 1;
        // An overlong run ends the sequence, so runs on either side of it are never counted
        // together.
        if (length > longest) {
            open = false;
            continue;
        }
        // A run that is too short is passed over without closing the sequence; the next gap is
        // still measured from the last accepted run.
        if (length < shortest) continue;
        if (!open || rf - last > largestGap) {
            open = true;
            first = rf;
            runs = 0;
        }
        last = rl;
        ++runs;
        if (runs < needed) continue;
        // iFirst stays at the first sequence that reached needed; later ones only move iLast, so
        // the span may cover sparse stretches between them.
        if (!span) {
            int32_t rc = ZR_SUCCESS;
            if (!(span = flrSpanListAppend(spans, 2, 0, &rc))) return rc;
            span->iFirst = first;
        }
        span->iLast = last;
    }
    return ZR_SUCCESS;
}

ZRResult flrFindDenseRuns(const ZRImage* plane, FLRChain* tables)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    ZRBuf profile{};
    zrBufSetOwner(&profile, tag, ZR_STORAGE_TRACKED);
    FLRWorkBufs bufs{};
    flrInitWorkBufs(&bufs, tag, ZR_STORAGE_TRACKED);
    const int32_t dpi = plane->usXResolution;
    for (auto* t = static_cast<FLRGroupTable*>(tables->head); t; t = t->next) {
        const ZRRect box{t->iLeft, t->iRight, t->iTop, t->iBottom};
        const bool steep = Steep(t->iAngle);
        const ZRResult rc = zrProjectAlongAngle(kFlrPool, plane, &box, t->iAngle, kFinishedInk, 1,
                                                steep ? nullptr : &profile, steep ? nullptr : &t->zr_s_Shift,
                                                steep ? &profile : nullptr, steep ? &t->zr_s_Shift : nullptr,
                                                steep ? 2 : 1);
        if (rc != ZR_SUCCESS) return FreeOwnerBlocks(kFlrPool, rc, tag);
        zrFFTHighPass(kFlrPool, &profile, 6, 62, &bufs.zr_s_FilterTime, &bufs.zr_s_FilterSpectrum,
                      &bufs.zr_s_FilterCosTable, &bufs.zr_s_FilterSinTable, &bufs.zr_s_FilterWork);
        // At 300 dpi this accepts runs of 1 to 17 entries at most 17 apart; below 254 dpi the
        // shortest length becomes 0 and excludes nothing.
        flrScanDenseRuns(&profile, dpi / 254, 15 * dpi / 254, 15 * dpi / 254, 20, &t->sDenseRuns);
    }
    return FreeOwnerBlocks(kFlrPool, ZR_SUCCESS, tag);
}

ZRResult flrRestoreDenseRuns(ZRImage* plane, FLRChain* tables)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    FLRWorkBufs bufs{};
    flrInitWorkBufs(&bufs, tag, ZR_STORAGE_TRACKED);
    for (auto* t = static_cast<FLRGroupTable*>(tables->head); t; t = t->next) {
        const FLRSpan* span = t->sDenseRuns.first;
        if (!span || t->iNumOfLines < 1) continue;
        const auto* shift = static_cast<const int32_t*>(t->zr_s_Shift.cpBuf);
        const int32_t shifts = shift ? t->zr_s_Shift.iDataNumber : 0;
        for (int32_t k = 0; k < t->iNumOfLines; ++k) {
            const FLRLine& line = t->pLines[k];
            if (line.iNumOfLinePixels == 0) continue;
            const int32_t dx = line.iSeedX - t->iLeft, dy = line.iSeedY - t->iTop;
            const int32_t index = Steep(t->iAngle) ? dx : dy;
            if (index < 0 || index >= shifts) continue;  // a start outside the group's box
            // Same binning as the projection, so the seed lands on the profile entry its pixel was
            // counted in.
            const int32_t position = (Steep(t->iAngle) ? dy : dx) + shift[index];
            if (position < span->iFirst - 2 || position > span->iLast + 2) continue;
            ZRComponent filled{};
            // Two fills are needed because 16 is itself part of the mask 112: the object first
            // becomes 1, which the mask does not match, and then 16.
            zrFillMaskedComponent(kFlrPool, plane, line.iSeedX, line.iSeedY, kFinishedInk, 1, &filled,
                                  &bufs.zr_s_SeedsA, &bufs.zr_s_SeedsB);
            zrFillMaskedComponent(kFlrPool, plane, line.iSeedX, line.iSeedY, 1, 16, &filled, &bufs.zr_s_SeedsA,
                                  &bufs.zr_s_SeedsB);
        }
    }
    return FreeOwnerBlocks(kFlrPool, ZR_SUCCESS, tag);
}
