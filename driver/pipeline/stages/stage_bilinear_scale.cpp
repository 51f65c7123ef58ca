// Separable bilinear resize of gray and colour lines (BiLinearScale), in fixed point
// with 23 fraction bits (1.0 is 0x800000). The two weights of a sample sum to exactly
// 1.0 and every pass rounds, so a flat area keeps its level.
//
// Each axis has tap arrays: per output sample two source indexes and their weights.
// The horizontal arrays are built once per job; the vertical ones per packet, each
// output line at its place on the page's grid (its number on the page times the step),
// so a page gives the same lines however it is cut into packets. A place before the
// packet reaches back into a short history of the lines before it. A source line's
// horizontal pass is computed once while consecutive output lines use it. Use for
// 8-bit gray and 24-bit colour.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/pipeline/stages/scale_lines.h"
#include "driver/pipeline/stages/stage_operations.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

constexpr int32_t kWeightOne = 0x800000;
constexpr int kWeightBits = 23;
constexpr uint32_t kWeightHalf = uint32_t(kWeightOne) / 2;
constexpr DWORD kVerticalSlack = 100;

// Two taps per output sample; tap t of sample i is entry t * dwStride + i.
struct BilinearTaps {
    DWORD dwStride;
    int32_t* pIndex;
    int32_t* pWeight;
};

struct BiLinearWork {
    ScaleLineTotals totals;
    uint64_t qwOutputLines;  // of the page so far: the next output line's number
    uint64_t qwSourceLines;  // of the page before the packet
    DWORD dwSourceLineBytes;
    DWORD dwOutputLineBytes;
    BilinearTaps horizontal;
    BilinearTaps vertical;
    uint32_t* pResult;       // horizontal pass of one source line
    uint32_t* pAccumulator;  // one output line
    ScaleHistory history;
};

bool AllocateTaps(BilinearTaps& taps, DWORD dwStride)
{
    std::free(taps.pIndex);
    std::free(taps.pWeight);
    taps.dwStride = dwStride;
    taps.pIndex = static_cast<int32_t*>(std::malloc(2 * size_t(dwStride) * sizeof(int32_t)));
    taps.pWeight = static_cast<int32_t*>(std::malloc(2 * size_t(dwStride) * sizeof(int32_t)));
    return taps.pIndex && taps.pWeight;
}

void FreeTaps(BilinearTaps& taps)
{
    std::free(taps.pIndex);
    std::free(taps.pWeight);
    taps.pIndex = taps.pWeight = nullptr;
}

// Fills the taps for dwDest outputs over dwSource samples of dwBytes bytes each,
// stepping by dStep from 0; past the last sample every output takes the last one.
// A tap with no weight points at a real sample, so no pass ever reads past a line.
void InitBilinearArray(DWORD dwSource, DWORD dwDest, DWORD dwBytes, double dStep, BilinearTaps& taps)
{
    const double dLast = double(dwSource) - 1;
    double a = 0;
    bool blRunOut = false;
    for (DWORD i = 0; i < dwDest; ++i) {
        if (a > dLast)
            blRunOut = true;
        for (DWORD k = 0; k < dwBytes; ++k) {
            const size_t entry = size_t(i) * dwBytes + k;
            int32_t* pIndex0 = &taps.pIndex[entry];
            int32_t* pIndex1 = &taps.pIndex[taps.dwStride + entry];
            int32_t* pWeight0 = &taps.pWeight[entry];
            int32_t* pWeight1 = &taps.pWeight[taps.dwStride + entry];
            if (blRunOut) {
                *pIndex0 = *pIndex1 = int32_t(dwBytes * (dwSource - 1) + k);
                *pWeight0 = kWeightOne;
                *pWeight1 = 0;
                continue;
            }
            const double m = std::floor(a);
            const int32_t lM = static_cast<int32_t>(m);
            *pIndex0 = int32_t(dwBytes) * lM + int32_t(k);
            *pWeight1 = static_cast<int32_t>(std::lround((a - m) * kWeightOne));
            *pWeight0 = kWeightOne - *pWeight1;
            *pIndex1 = *pWeight1 ? int32_t(dwBytes) * (lM + 1) + int32_t(k) : *pIndex0;
        }
        if (!blRunOut)
            a += dStep;
    }
}

// The vertical taps of a packet of dwLines lines whose dwOut output lines are the page's
// lines from qwFirst on, the packet starting at source line qwBefore of the page. A place
// is computed from the line's number alone, never carried from line to line, so that no
// cut of the page moves it. A place past the packet's last line, which the next packet
// would bring, takes that last line.
void InitVerticalTaps(DWORD dwLines, DWORD dwOut, double dStep, uint64_t qwFirst, uint64_t qwBefore,
                      BilinearTaps& taps)
{
    const int64_t llLast = int64_t(dwLines) - 1;
    for (DWORD i = 0; i < dwOut; ++i) {
        const double dPlace = double(qwFirst + i) * dStep;
        const double m = std::floor(dPlace);
        const int64_t llLine = int64_t(m) - int64_t(qwBefore);
        int32_t lWeight1 = static_cast<int32_t>(std::lround((dPlace - m) * kWeightOne));
        int32_t lIndex0 = int32_t(llLine);
        if (llLine > llLast || (llLine == llLast && lWeight1 != 0)) {
            lIndex0 = int32_t(llLast);
            lWeight1 = 0;
        }
        taps.pIndex[i] = lIndex0;
        taps.pWeight[i] = kWeightOne - lWeight1;
        taps.pWeight[taps.dwStride + i] = lWeight1;
        taps.pIndex[taps.dwStride + i] = lWeight1 ? lIndex0 + 1 : lIndex0;
    }
}

} // namespace

void InitBiLinearScale(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_BiLinearScale>(pStage);
    BiLinearWork* pWork = NewStageWork<BiLinearWork>(pStage);
    if (!pWork || !CheckScaleRatio(pStage))
        return;
    const DWORD dwBytes = param.dwBitsPerPixel / 8;
    const uint64_t qwSourceLine = uint64_t(param.dwSrcWidth) * dwBytes;
    const uint64_t qwOutputLine = uint64_t(param.dwDestWidth) * dwBytes;
    if (qwSourceLine > UINT32_MAX / 2 || qwOutputLine > UINT32_MAX / 2) {
        pStage->lError = kStageBadParameter;
        return;
    }
    pWork->dwSourceLineBytes = DWORD(qwSourceLine);
    pWork->dwOutputLineBytes = DWORD(qwOutputLine);
    const DWORD dwHistoryLines = WholeSourceStep(param) + 1;

    const DWORD dwStride = (pWork->dwOutputLineBytes + 4) & ~3u;
    const bool blHistory = AllocateScaleHistory(pWork->history, dwHistoryLines, qwSourceLine);
    pWork->pResult = static_cast<uint32_t*>(std::malloc(size_t(dwStride) * sizeof(uint32_t)));
    pWork->pAccumulator = static_cast<uint32_t*>(std::malloc(size_t(dwStride) * sizeof(uint32_t)));
    if (!AllocateTaps(pWork->horizontal, dwStride) || !blHistory || !pWork->pResult ||
        !pWork->pAccumulator) {
        pStage->lError = kStageOutOfMemory;
        return;
    }
    if (param.dwSrcWidth > 0 && param.dwDestWidth > 0)
        InitBilinearArray(param.dwSrcWidth, param.dwDestWidth, dwBytes,
                          double(param.dwSrcWidth) / param.dwDestWidth, pWork->horizontal);
}

void ResetBiLinearScale(CImageProcess_StageInformation* pStage)
{
    BiLinearWork* pWork = StageWork<BiLinearWork>(pStage);
    pWork->totals = ScaleLineTotals{};
    pWork->qwOutputLines = pWork->qwSourceLines = 0;
}

namespace {

// The dwOut output lines of a packet of dwLines source lines; false when the vertical
// arrays could not grow.
bool ScaleLines(CImageProcess_StageInformation* pStage, BiLinearWork& work, DWORD dwLines, DWORD dwOut)
{
    const auto& param = StageParameter<CImageProcess_Parameter_BiLinearScale>(pStage);
    if (!work.vertical.pIndex || dwOut > work.vertical.dwStride) {
        if (!AllocateTaps(work.vertical, dwOut + kVerticalSlack)) {
            FreeTaps(work.vertical);
            return false;
        }
    }
    double dStep;
    if (param.blUseYRateFraction)
        dStep = ScaleSourceStep(param);
    else  // the first and last lines of the page meet; one output line steps the page
        dStep = param.dwDestLength > 1 ? (double(param.dwSrcLength) - 1) / (double(param.dwDestLength) - 1)
                                       : double(param.dwSrcLength);
    InitVerticalTaps(dwLines, dwOut, dStep, work.qwOutputLines, work.qwSourceLines, work.vertical);

    const DWORD dwOutBytes = work.dwOutputLineBytes;
    const BilinearTaps& h = work.horizontal;
    const BilinearTaps& v = work.vertical;
    bool blHaveResult = false;
    int32_t lResultLine = 0;
    for (DWORD j = 0; j < dwOut; ++j) {
        std::memset(work.pAccumulator, 0, dwOutBytes * sizeof(uint32_t));
        for (DWORD t = 0; t < 2; ++t) {
            const uint32_t vw = static_cast<uint32_t>(v.pWeight[t * v.dwStride + j]);
            if (vw == 0)
                continue;
            // Lines the grid lags behind by more than the history holds read its oldest line.
            const int32_t e = std::max(v.pIndex[t * v.dwStride + j], -int32_t(work.history.dwLines));
            if (!blHaveResult || e != lResultLine) {
                const BYTE* pSource = ScaleSourceLine(work.history, pStage->pInput, e);
                for (DWORD x = 0; x < dwOutBytes; ++x)
                    work.pResult[x] = uint32_t(pSource[h.pIndex[x]]) * uint32_t(h.pWeight[x]) +
                                      uint32_t(pSource[h.pIndex[h.dwStride + x]]) * uint32_t(h.pWeight[h.dwStride + x]);
                blHaveResult = true;
                lResultLine = e;
            }
            for (DWORD x = 0; x < dwOutBytes; ++x)
                work.pAccumulator[x] += vw * ((work.pResult[x] + kWeightHalf) >> kWeightBits);
        }
        BYTE* pOut = pStage->pOutput + size_t(j) * dwOutBytes;
        for (DWORD x = 0; x < dwOutBytes; ++x) {
            const uint32_t value = (work.pAccumulator[x] + kWeightHalf) >> kWeightBits;
            pOut[x] = static_cast<BYTE>(value > 255 ? 255 : value);
        }
    }
    return true;
}

} // namespace

void DoBiLinearScale(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_BiLinearScale>(pStage);
    BiLinearWork& work = *StageWork<BiLinearWork>(pStage);
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, work.dwSourceLineBytes);
    const DWORD dwOut = ScaleOutputLines(param, work.totals, dwLines);
    if (!BeginStageOutput(pStage, uint64_t(dwOut) * work.dwOutputLineBytes))
        return;
    if (dwOut && !ScaleLines(pStage, work, dwLines, dwOut)) {
        pStage->lError = kStageOutOfMemory;
        pStage->dwOutputSize = 0;
        return;
    }
    work.qwOutputLines += dwOut;
    work.qwSourceLines += dwLines;
    if (dwLines)
        KeepScaleHistory(work.history, pStage->pInput, dwLines);
}

void TerminateBiLinearScale(CImageProcess_StageInformation* pStage)
{
    BiLinearWork* pWork = StageWork<BiLinearWork>(pStage);
    if (!pWork)
        return;
    FreeTaps(pWork->horizontal);
    FreeTaps(pWork->vertical);
    std::free(pWork->pResult);
    std::free(pWork->pAccumulator);
    FreeScaleHistory(pWork->history);
    pWork->pResult = pWork->pAccumulator = nullptr;
}
