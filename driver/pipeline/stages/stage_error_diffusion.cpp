// Gray to black-and-white by edge-aware error diffusion (G8ToErrorDiffusion).
//
// Works on inverted values (m = 255 - pixel, large = dark). Two rows of errors, the
// previous line's and the current one's, swap roles at every line and carry across
// calls within a page. Entry x + 1 of a row holds the error left by pixel x; entry 0
// is the border. Where the local edge measure exceeds 70 no error is diffused, which
// keeps text edges crisp.

#include <cstdlib>
#include <cstring>

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

constexpr int kEdgeLimit = 70;

struct ErrorDiffusionWork {
    DWORD dwLinesDone;
    int16_t* pRowA;
    int16_t* pRowB;
};

inline int Absolute(int v)
{
    return v < 0 ? -v : v;
}

// One line y of the call: pLine its pixels, pBelow the next line's (the line itself on
// the last line of the call).
void DiffuseLine(const BYTE* pLine, const BYTE* pBelow, DWORD dwWidth, const int16_t* pPrev,
                 int16_t* pCur, BYTE* pOut, DWORD dwFirstBit, DWORD dwBitLimit)
{
    for (DWORD x = 0; x < dwWidth; ++x) {
        const int m = 255 - pLine[x];
        const int l = 255 - pBelow[x];
        int o = m, t = l, u = 0;
        int upLeft, up, upRight;
        if (x + 1 < dwWidth) {
            o = 255 - pLine[x + 1];
            t = 255 - pBelow[x + 1];
            u = Absolute(t - l) + Absolute(m - o);
            upLeft = pPrev[x];
            up = pPrev[x + 1];
            upRight = pPrev[x + 2];
        } else {
            upLeft = up = upRight = pPrev[x];
        }
        const int edge = Absolute(m - l) + Absolute(t - o) + u;
        const int16_t v = edge > kEdgeLimit
                              ? 0
                              : static_cast<int16_t>((7 * pCur[x] + upLeft + 3 * upRight + 5 * up) / 16);
        const int w = m + v;
        bool blBlack;
        int error;
        if (w >= 256) {
            blBlack = true;
            error = 0;
        } else if (w < 0) {
            blBlack = false;
            error = 0;
        } else if (w >= 128) {
            blBlack = true;
            error = w - 255;
        } else {
            blBlack = false;
            error = w;
        }
        pCur[x + 1] = static_cast<int16_t>(error);
        const DWORD dwBit = dwFirstBit + x;
        if (!blBlack && dwBit < dwBitLimit)
            pOut[dwBit >> 3] &= static_cast<BYTE>(~(0x80u >> (dwBit & 7)));
    }
}

} // namespace

void InitG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    const DWORD dwWidth = StageParameter<CImageProcess_Parameter_G8ToErrorDiffusion>(pStage).Pixel;
    ErrorDiffusionWork* pWork = NewStageWork<ErrorDiffusionWork>(pStage);
    if (!pWork)
        return;
    pWork->pRowA = static_cast<int16_t*>(std::calloc(size_t(dwWidth) + 1, sizeof(int16_t)));
    pWork->pRowB = static_cast<int16_t*>(std::calloc(size_t(dwWidth) + 1, sizeof(int16_t)));
    if (!pWork->pRowA || !pWork->pRowB)
        pStage->lError = kStageOutOfMemory;
}

void ResetG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    StageWork<ErrorDiffusionWork>(pStage)->dwLinesDone = 0;
}

void DoG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    ErrorDiffusionWork& work = *StageWork<ErrorDiffusionWork>(pStage);
    const DWORD dwWidth = StageParameter<CImageProcess_Parameter_G8ToErrorDiffusion>(pStage).Pixel;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, dwWidth);
    const DWORD dwBytes = pStage->dwInputSize / 8;
    if (!BeginStageOutput(pStage, dwBytes))
        return;
    std::memset(pStage->pOutput, 0xFF, dwBytes);

    if (work.dwLinesDone == 0) {
        for (DWORD i = 0; i <= dwWidth; ++i)
            work.pRowA[i] = work.pRowB[i] = -1;
    }
    for (DWORD y = 0; y < dwLines; ++y) {
        const bool blEven = ((work.dwLinesDone + y) & 1) == 0;
        const int16_t* pPrev = blEven ? work.pRowA : work.pRowB;
        int16_t* pCur = blEven ? work.pRowB : work.pRowA;
        const BYTE* pLine = pStage->pInput + size_t(y) * dwWidth;
        const BYTE* pBelow = y + 1 < dwLines ? pLine + dwWidth : pLine;
        DiffuseLine(pLine, pBelow, dwWidth, pPrev, pCur, pStage->pOutput, y * dwWidth, dwBytes * 8);
    }
    work.dwLinesDone += dwLines;
}

void TerminateG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    ErrorDiffusionWork* pWork = StageWork<ErrorDiffusionWork>(pStage);
    if (!pWork)
        return;
    std::free(pWork->pRowA);
    std::free(pWork->pRowB);
    pWork->pRowA = pWork->pRowB = nullptr;
}
