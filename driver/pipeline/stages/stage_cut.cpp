// Cut (CutImage): keeps the bytes between the left and right cuts of every line and
// drops the first dwCutTop lines of the page. In delay mode the kept bytes of every
// line pass through a ring of dwCutTop lines instead, so the output runs dwCutTop lines
// behind and the page's last dwCutTop lines stay in the ring.

#include <cstdlib>
#include <cstring>

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

struct CutWork {
    DWORD dwLinesSeen;
    DWORD dwLeft;        // byte offset of the kept bytes
    DWORD dwRight;
    DWORD dwKept;        // bytes kept per line
    DWORD dwLineBytes;
    BYTE* pRing;         // delay mode: dwCutTop lines of dwKept bytes
    DWORD dwWriteLine;
    DWORD dwReadLine;
};

} // namespace

void InitCutImage(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_CutImage>(pStage);
    CutWork* pWork = NewStageWork<CutWork>(pStage);
    if (!pWork)
        return;
    const DWORD dwScale = param.blColor ? 3 : 1;
    pWork->dwLineBytes = param.Pixel * dwScale;
    pWork->dwLeft = param.dwCutLeft * dwScale;
    pWork->dwRight = param.dwCutRight * dwScale;
    // Cuts wider than the line keep nothing rather than wrapping around.
    const uint64_t qwCut = uint64_t(pWork->dwLeft) + pWork->dwRight;
    pWork->dwKept = qwCut < pWork->dwLineBytes ? pWork->dwLineBytes - DWORD(qwCut) : 0;
    if (param.blDelayCutTop && param.dwCutTop > 0) {
        pWork->pRing = static_cast<BYTE*>(std::malloc(size_t(param.dwCutTop) * pWork->dwKept + 1));
        if (!pWork->pRing)
            pStage->lError = kStageOutOfMemory;
    }
}

void ResetCutImage(CImageProcess_StageInformation* pStage)
{
    CutWork* pWork = StageWork<CutWork>(pStage);
    pWork->dwLinesSeen = 0;
    pWork->dwWriteLine = 0;
    pWork->dwReadLine = 0;
}

void DoCutImage(CImageProcess_StageInformation* pStage)
{
    const DWORD dwCutTop = StageParameter<CImageProcess_Parameter_CutImage>(pStage).dwCutTop;
    CutWork& work = *StageWork<CutWork>(pStage);
    const size_t kept = work.dwKept;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, work.dwLineBytes);

    // Lines of this call that give output.
    DWORD dwOutLines = 0;
    if (work.dwLinesSeen >= dwCutTop)
        dwOutLines = dwLines;
    else if (uint64_t(work.dwLinesSeen) + dwLines > dwCutTop)
        dwOutLines = work.dwLinesSeen + dwLines - dwCutTop;
    if (!BeginStageOutput(pStage, uint64_t(dwOutLines) * kept))
        return;

    BYTE* pOut = pStage->pOutput;
    for (DWORD y = 0; y < dwLines; ++y) {
        const BYTE* pKept = pStage->pInput + size_t(y) * work.dwLineBytes + (kept ? work.dwLeft : 0);
        const bool blPastTop = work.dwLinesSeen >= dwCutTop;
        if (!work.pRing) {
            if (blPastTop) {
                std::memcpy(pOut, pKept, kept);
                pOut += kept;
            }
        } else {
            if (blPastTop) {
                std::memcpy(pOut, work.pRing + size_t(work.dwReadLine) * kept, kept);
                pOut += kept;
                work.dwReadLine = (work.dwReadLine + 1) % dwCutTop;
            }
            std::memcpy(work.pRing + size_t(work.dwWriteLine) * kept, pKept, kept);
            work.dwWriteLine = (work.dwWriteLine + 1) % dwCutTop;
        }
        if (!blPastTop)
            ++work.dwLinesSeen;
    }
}

void TerminateCutImage(CImageProcess_StageInformation* pStage)
{
    CutWork* pWork = StageWork<CutWork>(pStage);
    if (!pWork)
        return;
    std::free(pWork->pRing);
    pWork->pRing = nullptr;
}
