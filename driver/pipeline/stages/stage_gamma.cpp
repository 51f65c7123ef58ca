// Software gamma (SWGamma): each sample of a pixel goes through the 256-entry table of
// its position in the pixel (one table for gray, R, G and B tables for colour).

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

void InitSWGamma(CImageProcess_StageInformation* pStage)
{
    // The record has three tables; more samples per pixel would read past them.
    if (StageParameter<CImageProcess_Parameter_SWGamma>(pStage).dwSamplesPerPixel > 3)
        pStage->lError = kStageBadParameter;
}

void DoSWGamma(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_SWGamma>(pStage);
    const DWORD dwSamples = param.dwSamplesPerPixel;
    const uint64_t qwLineBytes = uint64_t(dwSamples) * param.dwPixelsPerLine;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, qwLineBytes);
    if (!BeginStageOutput(pStage, pStage->dwInputSize))
        return;
    const uint64_t qwDone = dwLines * qwLineBytes;
    const BYTE* pIn = pStage->pInput;
    BYTE* pOut = pStage->pOutput;
    for (uint64_t i = 0; i < qwDone; i += dwSamples) {
        for (DWORD k = 0; k < dwSamples; ++k)
            pOut[i + k] = param.bGammaTable[k][pIn[i + k]];
    }
    CopyInputTail(pStage, qwDone);
}
