// What the bilinear and nearest scalers share: how many output lines a packet of whole
// source lines gives, and the checks of the ratio they divide by.
#pragma once

#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

// Lines so far of the page, cleared by the stage's Reset.
struct ScaleLineTotals {
    DWORD dwInputLines;
    DWORD dwOutputLines;
};

// Output lines of a packet of dwLines source lines. With the rate fraction every packet
// stands alone; otherwise the running totals keep the page on the dwDestLength /
// dwSrcLength ratio, and a packet that would round to nothing still gives one line.
// An empty packet gives nothing and leaves the totals as they are.
inline DWORD ScaleOutputLines(const CImageProcess_Parameter_Scale& param, ScaleLineTotals& totals,
                              DWORD dwLines)
{
    if (dwLines == 0)
        return 0;
    if (param.blUseYRateFraction)
        return static_cast<DWORD>(uint64_t(dwLines) * param.dwYRateFraction[0] / param.dwYRateFraction[1]);
    totals.dwInputLines += dwLines;
    uint64_t qwTotal = uint64_t(totals.dwInputLines) * param.dwDestLength / param.dwSrcLength;
    if (qwTotal == 0)
        qwTotal = 1;
    const DWORD dwNew = qwTotal > totals.dwOutputLines ? DWORD(qwTotal - totals.dwOutputLines) : 0;
    totals.dwOutputLines += dwNew;
    return dwNew;
}

// The ratio terms a scaler divides by must not be 0: the page lengths without the rate
// fraction, the fraction's terms with it. Sets -MOKU_PARAMETER_CHECK_ERROR and returns false otherwise.
inline bool CheckScaleRatio(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_Scale>(pStage);
    const bool blValid = param.blUseYRateFraction
                             ? param.dwYRateFraction[0] != 0 && param.dwYRateFraction[1] != 0
                             : param.dwSrcLength != 0 && param.dwDestLength != 0;
    if (!blValid)
        pStage->lError = kStageBadParameter;
    return blValid;
}

// Source lines per output line along the page.
inline double ScaleSourceStep(const CImageProcess_Parameter_Scale& param)
{
    if (param.blUseYRateFraction)
        return double(param.dwYRateFraction[1]) / param.dwYRateFraction[0];
    return double(param.dwSrcLength) / param.dwDestLength;
}
