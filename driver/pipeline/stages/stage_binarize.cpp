// Gray to black-and-white by a fixed threshold (G8ToLineart) and by 8 x 8 ordered
// dither (G8ToHalftone). Output bits run on across line ends, most significant bit
// first, 1 for black; only whole output bytes are written.

#include <cstring>

#include "driver/pipeline/stages/halftone_table.h"
#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

struct HalftoneWork {
    DWORD dwLinesDone;
    BYTE bMatrix[8][8];
};

// Sizes the output to whole bytes of the input's pixels, all black to start with.
// Returns the number of pixels those bytes hold.
bool BeginBitOutput(CImageProcess_StageInformation* pStage, DWORD* pdwPixels)
{
    const DWORD dwBytes = pStage->dwInputSize / 8;
    if (!BeginStageOutput(pStage, dwBytes))
        return false;
    std::memset(pStage->pOutput, 0xFF, dwBytes);
    *pdwPixels = dwBytes * 8;
    return true;
}

inline void SetWhite(BYTE* pOut, DWORD dwPixel)
{
    pOut[dwPixel >> 3] &= static_cast<BYTE>(~(0x80u >> (dwPixel & 7)));
}

} // namespace

void DoG8ToLineart(CImageProcess_StageInformation* pStage)
{
    const BYTE bThreshold = StageParameter<CImageProcess_Parameter_G8ToLineart>(pStage).bThreshold;
    DWORD dwPixels;
    if (!BeginBitOutput(pStage, &dwPixels))
        return;
    for (DWORD i = 0; i < dwPixels; ++i) {
        if (pStage->pInput[i] > bThreshold)
            SetWhite(pStage->pOutput, i);
    }
}

void InitG8ToHalftone(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_G8ToHalftone>(pStage);
    HalftoneWork* pWork = NewStageWork<HalftoneWork>(pStage);
    if (!pWork)
        return;
    if (param.blCustomHalftoneTable)
        std::memcpy(pWork->bMatrix, param.bCustomHalftoneTable, sizeof(pWork->bMatrix));
    else {
        const unsigned index = param.bTableIndex < kHalftonePatternCount ? param.bTableIndex : 0;
        std::memcpy(pWork->bMatrix, CImageProcess_HalftoneTable[index].t, sizeof(pWork->bMatrix));
    }
}

void ResetG8ToHalftone(CImageProcess_StageInformation* pStage)
{
    StageWork<HalftoneWork>(pStage)->dwLinesDone = 0;
}

void DoG8ToHalftone(CImageProcess_StageInformation* pStage)
{
    HalftoneWork& work = *StageWork<HalftoneWork>(pStage);
    const DWORD dwWidth = StageParameter<CImageProcess_Parameter_G8ToHalftone>(pStage).Pixel;
    DWORD dwPixels;
    if (!BeginBitOutput(pStage, &dwPixels))
        return;
    // The row follows the page's line count; the column restarts at every call and runs
    // on across line ends.
    DWORD dwRow = work.dwLinesDone & 7;
    DWORD dwInLine = 0;
    for (DWORD i = 0; i < dwPixels; ++i) {
        if (pStage->pInput[i] > work.bMatrix[dwRow][i & 7])
            SetWhite(pStage->pOutput, i);
        if (++dwInLine == dwWidth) {
            dwInLine = 0;
            dwRow = (dwRow + 1) & 7;
        }
    }
    work.dwLinesDone += WholeUnits(pStage->dwInputSize, dwWidth);
}
