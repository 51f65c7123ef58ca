// What the bilinear and nearest scalers share: how many output lines a packet of whole
// source lines gives, the checks of the ratio they divide by, and the history of source
// lines before a packet that an output line's place on the page may reach back into.
#pragma once

#include <cstring>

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

// Whole source lines per output line along the page, which sizes a scaler's history.
inline DWORD WholeSourceStep(const CImageProcess_Parameter_Scale& param)
{
    return param.blUseYRateFraction ? param.dwYRateFraction[1] / param.dwYRateFraction[0]
                                    : param.dwSrcLength / param.dwDestLength;
}

// The last dwLines source lines before the packet, oldest first.
struct ScaleHistory {
    BYTE* pLines;
    DWORD dwLines;
    size_t lineBytes;
};

// False when the lines cannot be had.
inline bool AllocateScaleHistory(ScaleHistory& history, DWORD dwLines, size_t lineBytes)
{
    history.dwLines = dwLines;
    history.lineBytes = lineBytes;
    history.pLines = static_cast<BYTE*>(std::calloc(size_t(dwLines) * lineBytes + 1, 1));
    return history.pLines != nullptr;
}

inline void FreeScaleHistory(ScaleHistory& history)
{
    std::free(history.pLines);
    history.pLines = nullptr;
}

// Line e of the packet at pInput; a negative e is a line before the packet, and one
// further back than the history holds is its oldest line.
inline const BYTE* ScaleSourceLine(const ScaleHistory& history, const BYTE* pInput, int64_t e)
{
    if (e >= 0)
        return pInput + e * history.lineBytes;
    const int64_t llOldest = -int64_t(history.dwLines);
    e = e < llOldest ? llOldest : e;
    return history.pLines + (history.dwLines + e) * history.lineBytes;
}

// Keeps the last source lines of a packet of dwLines lines for the next one, also of a
// packet that gave no output line; a short packet moves the older lines up first, so
// that the history stays the lines just before the next packet however the page is cut.
inline void KeepScaleHistory(ScaleHistory& history, const BYTE* pInput, DWORD dwLines)
{
    const size_t line = history.lineBytes;
    const DWORD dwKeep = dwLines < history.dwLines ? dwLines : history.dwLines;
    std::memmove(history.pLines, history.pLines + dwKeep * line, (history.dwLines - dwKeep) * line);
    std::memcpy(history.pLines + (history.dwLines - dwKeep) * line, pInput + (dwLines - dwKeep) * line,
                dwKeep * line);
}
