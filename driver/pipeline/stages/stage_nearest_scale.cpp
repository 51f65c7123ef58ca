// Nearest-neighbour resize (NearestScale) of black-and-white, gray and colour lines.
// Columns come from a table built once per job. Each output line takes the source line
// at its place on the page's grid, worked out from its number on the page alone, so a
// page gives the same lines however it is cut into packets; a place before the packet
// reaches back into a short history of the lines before it. An output line that repeats
// the previous one is copied rather than rebuilt.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/pipeline/stages/scale_lines.h"
#include "driver/pipeline/stages/stage_operations.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

struct NearestWork {
    ScaleLineTotals totals;
    uint64_t qwOutputLines;  // of the page so far: the next output line's number
    uint64_t qwSourceLines;  // of the page before the packet
    ScaleHistory history;
    uint64_t qwSourceLineBytes;
    uint64_t qwOutputLineBytes;
    DWORD dwOutputBits;  // 1 bit per pixel: output pixels that fit the line's bytes
    DWORD* pColumn;      // source byte (or bit) of every output byte (or bit)
    DWORD dwColumns;
};

void BuildLine(const NearestWork& work, bool blBits, const BYTE* pSource, BYTE* pOut)
{
    if (!blBits) {
        for (DWORD x = 0; x < work.dwColumns; ++x)
            pOut[x] = pSource[work.pColumn[x]];
        return;
    }
    std::memset(pOut, 0, work.qwOutputLineBytes);
    for (DWORD x = 0; x < work.dwOutputBits; ++x) {
        const DWORD b = work.pColumn[x];
        if (pSource[b >> 3] & (0x80u >> (b & 7)))
            pOut[x >> 3] |= static_cast<BYTE>(0x80u >> (x & 7));
    }
}

// The page's source line of output line qwLine. Enlarging spreads the source lines
// evenly over the output lines; otherwise the nearest line to the line's place is taken.
uint64_t PageSourceLine(const CImageProcess_Parameter_NearestScale& param, uint64_t qwLine)
{
    const uint64_t qwSource = param.blUseYRateFraction ? param.dwYRateFraction[1] : param.dwSrcLength;
    const uint64_t qwDest = param.blUseYRateFraction ? param.dwYRateFraction[0] : param.dwDestLength;
    if (qwSource < qwDest)
        return qwLine * qwSource / qwDest;
    return static_cast<uint64_t>(qwLine * ScaleSourceStep(param) + 0.5);
}

} // namespace

void InitNearestScale(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_NearestScale>(pStage);
    NearestWork* pWork = NewStageWork<NearestWork>(pStage);
    if (!pWork || !CheckScaleRatio(pStage))
        return;
    const DWORD dwBits = param.dwBitsPerPixel;
    if (dwBits != 1 && (dwBits == 0 || dwBits % 8 != 0)) {
        pStage->lError = kStageBadParameter;
        return;
    }
    const bool blBits = dwBits == 1;
    const DWORD dwBytes = blBits ? 1 : dwBits / 8;
    pWork->qwSourceLineBytes = uint64_t(param.dwSrcWidth) * dwBits / 8;
    pWork->qwOutputLineBytes = uint64_t(param.dwDestWidth) * dwBits / 8;
    // At 1 bit only whole bytes of a line are read and written.
    const uint64_t qwSourcePixels = blBits ? pWork->qwSourceLineBytes * 8 : param.dwSrcWidth;
    pWork->dwOutputBits = static_cast<DWORD>(pWork->qwOutputLineBytes * 8 < param.dwDestWidth
                                                 ? pWork->qwOutputLineBytes * 8
                                                 : param.dwDestWidth);
    const uint64_t qwColumns = uint64_t(param.dwDestWidth) * dwBytes;
    if (qwColumns > UINT32_MAX / sizeof(DWORD)) {
        pStage->lError = kStageBadParameter;
        return;
    }
    pWork->dwColumns = DWORD(qwColumns);
    // A place lies at most a step and a half before the packet.
    const DWORD dwHistoryLines = WholeSourceStep(param) + 2;
    if (!AllocateScaleHistory(pWork->history, dwHistoryLines, pWork->qwSourceLineBytes)) {
        pStage->lError = kStageOutOfMemory;
        return;
    }
    pWork->pColumn = static_cast<DWORD*>(std::malloc(qwColumns * sizeof(DWORD) + 1));
    if (!pWork->pColumn) {
        pStage->lError = kStageOutOfMemory;
        return;
    }
    const double dRatio = static_cast<float>(double(param.dwSrcWidth) / param.dwDestWidth);
    for (DWORD i = 0; i < param.dwDestWidth; ++i) {
        uint64_t qwEntry = static_cast<uint64_t>(i * dRatio + 0.5);
        if (qwEntry + 1 > qwSourcePixels)
            qwEntry = qwSourcePixels ? qwSourcePixels - 1 : 0;
        for (DWORD k = 0; k < dwBytes; ++k)
            pWork->pColumn[size_t(i) * dwBytes + k] = static_cast<DWORD>(qwEntry * dwBytes + k);
    }
}

void ResetNearestScale(CImageProcess_StageInformation* pStage)
{
    NearestWork* pWork = StageWork<NearestWork>(pStage);
    pWork->totals = ScaleLineTotals{};
    pWork->qwOutputLines = pWork->qwSourceLines = 0;
}

void DoNearestScale(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_NearestScale>(pStage);
    NearestWork& work = *StageWork<NearestWork>(pStage);
    const bool blBits = param.dwBitsPerPixel == 1;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, work.qwSourceLineBytes);
    const DWORD dwOut = ScaleOutputLines(param, work.totals, dwLines);
    const uint64_t qwOutLine = work.qwOutputLineBytes;
    if (!BeginStageOutput(pStage, dwOut * qwOutLine))
        return;

    int64_t llPrevious = INT64_MIN;
    for (DWORD i = 0; i < dwOut; ++i) {
        // A place past the packet's last line, which the next packet would bring, takes that last line.
        const int64_t llPlace = int64_t(PageSourceLine(param, work.qwOutputLines + i)) - int64_t(work.qwSourceLines);
        const int64_t llSource = std::min<int64_t>(llPlace, int64_t(dwLines) - 1);
        BYTE* pOut = pStage->pOutput + i * qwOutLine;
        if (llSource == llPrevious)
            std::memcpy(pOut, pOut - qwOutLine, qwOutLine);
        else
            BuildLine(work, blBits, ScaleSourceLine(work.history, pStage->pInput, llSource), pOut);
        llPrevious = llSource;
    }
    work.qwOutputLines += dwOut;
    work.qwSourceLines += dwLines;
    if (dwLines)
        KeepScaleHistory(work.history, pStage->pInput, dwLines);
}

void TerminateNearestScale(CImageProcess_StageInformation* pStage)
{
    NearestWork* pWork = StageWork<NearestWork>(pStage);
    if (!pWork)
        return;
    std::free(pWork->pColumn);
    pWork->pColumn = nullptr;
    FreeScaleHistory(pWork->history);
}

void DoHighQualityScaleUp(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_HighQualityScaleUp>(pStage);
    const size_t pixelBytes = param.dwBitsPerPixel / 8;
    const size_t sourceLine = size_t(param.dwSrcWidth) * pixelBytes;
    const size_t outLine = size_t(param.dwDestWidth) * pixelBytes;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, sourceLine);
    const uint64_t qwOut = param.dwSrcLength ? uint64_t(dwLines) * param.dwDestLength / param.dwSrcLength : 0;
    if (!BeginStageOutput(pStage, qwOut * outLine) || qwOut == 0 || param.dwSrcWidth == 0)
        return;
    // The line grid restarts at every packet.
    const double dLineRatio = double(param.dwSrcLength) / param.dwDestLength;
    const double dPixelRatio = double(param.dwSrcWidth) / param.dwDestWidth;
    for (uint64_t i = 0; i < qwOut; ++i) {
        uint64_t qwSource = static_cast<uint64_t>(i * dLineRatio);
        qwSource = qwSource < dwLines ? qwSource : dwLines - 1;
        const BYTE* pIn = pStage->pInput + qwSource * sourceLine;
        BYTE* pOut = pStage->pOutput + i * outLine;
        for (DWORD j = 0; j < param.dwDestWidth; ++j) {
            DWORD dwPixel = static_cast<DWORD>(j * dPixelRatio);
            dwPixel = dwPixel < param.dwSrcWidth ? dwPixel : param.dwSrcWidth - 1;
            std::memcpy(pOut + j * pixelBytes, pIn + dwPixel * pixelBytes, pixelBytes);
        }
    }
}
