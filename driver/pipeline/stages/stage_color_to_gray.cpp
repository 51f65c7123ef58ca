// Colour to gray (C24ToG8, C24ToG16): a weighted sum of R, G and B in integer
// arithmetic (weights scaled by 10000), or one channel picked by ColorFilter.

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

constexpr DWORD kWeightScale = 10000;

struct ColorToGrayWork {
    BYTE blUseWeights;
    BYTE bChannel;
    DWORD dwDivisor;
    DWORD dwWeight[3];  // R, G, B times 10000, truncated
};

// Writes the gray byte of every whole input pixel dwCopies times.
void ConvertToGray(CImageProcess_StageInformation* pStage, DWORD dwCopies)
{
    const ColorToGrayWork& work = *StageWork<ColorToGrayWork>(pStage);
    const DWORD dwPixels = pStage->dwInputSize / 3;
    if (!BeginStageOutput(pStage, uint64_t(dwPixels) * dwCopies))
        return;
    const BYTE* pIn = pStage->pInput;
    BYTE* pOut = pStage->pOutput;
    for (DWORD i = 0; i < dwPixels; ++i, pIn += 3) {
        BYTE bGray;
        if (work.blUseWeights)
            bGray = static_cast<BYTE>((pIn[0] * work.dwWeight[0] + pIn[1] * work.dwWeight[1] +
                                       pIn[2] * work.dwWeight[2]) / work.dwDivisor);
        else
            bGray = pIn[work.bChannel];
        for (DWORD k = 0; k < dwCopies; ++k)
            *pOut++ = bGray;
    }
}

} // namespace

void InitColorToGray(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_ColorToGray>(pStage);
    ColorToGrayWork* pWork = NewStageWork<ColorToGrayWork>(pStage);
    if (!pWork)
        return;
    // A filter past B has no channel to pick; it falls back to the weighted gray.
    if (param.ColorFilter == 0 || param.ColorFilter > 3) {
        pWork->blUseWeights = 1;
        pWork->dwDivisor = kWeightScale;
        pWork->dwWeight[0] = static_cast<DWORD>(param.CofficientR * kWeightScale);
        pWork->dwWeight[1] = static_cast<DWORD>(param.CofficientG * kWeightScale);
        pWork->dwWeight[2] = static_cast<DWORD>(param.CofficientB * kWeightScale);
    } else {
        pWork->bChannel = static_cast<BYTE>(param.ColorFilter - 1);
    }
}

void DoC24ToG8(CImageProcess_StageInformation* pStage)
{
    ConvertToGray(pStage, 1);
}

void DoC24ToG16(CImageProcess_StageInformation* pStage)
{
    ConvertToGray(pStage, 2);
}
