// Channel line delay (LineDifference) for sensors that read the R, G and B lines of a
// point at different times. Channel c is dwSkipLines[c] lines ahead; the stage drops
// the leading lines of each channel, then holds each channel back in a ring of
// (largest skip - its skip) lines, so output line k holds channel c of input line
// k + dwSkipLines[c]. The page loses the largest skip in lines.

#include <cstdlib>
#include <cstring>

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

struct LineDifferenceWork {
    BYTE blReady;
    DWORD dwRemainingSkip[3];
    BYTE* pRing[3];
    DWORD dwRingLines[3];
    DWORD dwRingPosition[3];  // line slot to read, then overwrite
};

// Stores the samples of channel c of one interleaved line into the ring's current slot
// after handing out what that slot held (or the line's own samples with no ring).
void PassChannel(LineDifferenceWork& work, DWORD c, const BYTE* pLine, BYTE* pOut, size_t width)
{
    if (work.dwRingLines[c] == 0) {
        if (pOut) {
            for (size_t x = 0; x < width; ++x)
                pOut[3 * x + c] = pLine[3 * x + c];
        }
        return;
    }
    BYTE* pSlot = work.pRing[c] + work.dwRingPosition[c] * width;
    for (size_t x = 0; x < width; ++x) {
        if (pOut)
            pOut[3 * x + c] = pSlot[x];
        pSlot[x] = pLine[3 * x + c];
    }
    work.dwRingPosition[c] = (work.dwRingPosition[c] + 1) % work.dwRingLines[c];
}

} // namespace

void InitLineDifference(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_LineDifference>(pStage);
    LineDifferenceWork* pWork = NewStageWork<LineDifferenceWork>(pStage);
    if (!pWork)
        return;
    DWORD dwMost = 0;
    for (DWORD c = 0; c < 3; ++c)
        dwMost = param.dwSkipLines[c] > dwMost ? param.dwSkipLines[c] : dwMost;
    for (DWORD c = 0; c < 3; ++c) {
        pWork->dwRingLines[c] = dwMost - param.dwSkipLines[c];
        if (pWork->dwRingLines[c] == 0)
            continue;
        pWork->pRing[c] = static_cast<BYTE*>(std::malloc(size_t(pWork->dwRingLines[c]) * param.Pixel + 1));
        if (!pWork->pRing[c])
            pStage->lError = kStageOutOfMemory;
    }
    ResetLineDifference(pStage);
}

void ResetLineDifference(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_LineDifference>(pStage);
    LineDifferenceWork* pWork = StageWork<LineDifferenceWork>(pStage);
    for (DWORD c = 0; c < 3; ++c) {
        pWork->dwRemainingSkip[c] = param.dwSkipLines[c];
        pWork->dwRingPosition[c] = 0;
    }
    pWork->blReady = param.dwSkipLines[0] == 0 && param.dwSkipLines[1] == 0 && param.dwSkipLines[2] == 0;
}

void DoLineDifference(CImageProcess_StageInformation* pStage)
{
    const size_t width = StageParameter<CImageProcess_Parameter_LineDifference>(pStage).Pixel;
    LineDifferenceWork& work = *StageWork<LineDifferenceWork>(pStage);
    const size_t lineBytes = 3 * width;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, lineBytes);

    // Lines still used up by the skips give no output.
    DWORD dwFilling = 0;
    if (!work.blReady) {
        for (DWORD c = 0; c < 3; ++c)
            dwFilling = work.dwRemainingSkip[c] > dwFilling ? work.dwRemainingSkip[c] : dwFilling;
    }
    const DWORD dwOutLines = dwLines > dwFilling ? dwLines - dwFilling : 0;
    if (!BeginStageOutput(pStage, uint64_t(dwOutLines) * lineBytes))
        return;

    BYTE* pOut = pStage->pOutput;
    for (DWORD y = 0; y < dwLines; ++y) {
        const BYTE* pLine = pStage->pInput + y * lineBytes;
        if (work.blReady) {
            for (DWORD c = 0; c < 3; ++c)
                PassChannel(work, c, pLine, pOut, width);
            pOut += lineBytes;
            continue;
        }
        for (DWORD c = 0; c < 3; ++c) {
            if (work.dwRemainingSkip[c] > 0)
                --work.dwRemainingSkip[c];
            else
                PassChannel(work, c, pLine, nullptr, width);
        }
        work.blReady = work.dwRemainingSkip[0] == 0 && work.dwRemainingSkip[1] == 0 &&
                       work.dwRemainingSkip[2] == 0;
    }
}

void TerminateLineDifference(CImageProcess_StageInformation* pStage)
{
    LineDifferenceWork* pWork = StageWork<LineDifferenceWork>(pStage);
    if (!pWork)
        return;
    for (DWORD c = 0; c < 3; ++c) {
        std::free(pWork->pRing[c]);
        pWork->pRing[c] = nullptr;
    }
}
